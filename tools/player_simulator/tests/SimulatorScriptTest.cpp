// The player simulator's written forms, scripts, command line and reply
// bookkeeping.
#include <gtest/gtest.h>

#include "SimulatorScript.h"

using namespace qrvl::simulator;

namespace {

std::string Expanded(std::string_view written) {
  std::string out, error;
  EXPECT_TRUE(ExpandText(written, Placeholders{"4242", "C:\\t\\~tempo1.mp3"}, out, error)) << written << ": " << error;
  return out;
}

std::string ExpandError(std::string_view written) {
  std::string out, error;
  EXPECT_FALSE(ExpandText(written, Placeholders{"1", ""}, out, error)) << written;
  return error;
}

std::optional<ScriptCommand> Line(std::string_view line) {
  std::optional<ScriptCommand> c;
  std::string error;
  EXPECT_TRUE(ParseScriptLine(line, c, error)) << line << ": " << error;
  return c;
}

std::string LineError(std::string_view line) {
  std::optional<ScriptCommand> c;
  std::string error;
  EXPECT_FALSE(ParseScriptLine(line, c, error)) << line;
  EXPECT_FALSE(c.has_value());
  return error;
}

}  // namespace

TEST(ExpandText, EscapesAndPlaceholders) {
  struct Case {
    const char* written;
    std::string bytes;
  } cases[] = {
      {"0\\tI\\tk1\\tk2\\t{window}", "0\tI\tk1\tk2\t4242"},
      {"a\\r\\nb", "a\r\nb"},
      {"C:\\\\temp\\\\x.qrvlrpt", "C:\\temp\\x.qrvlrpt"},
      {"\\x41\\x7f\\xFF\\x00z", std::string("A\x7f\xff", 3) + std::string(1, '\0') + "z"},
      {"\\{window} is {window}{window}", "{window} is 42424242"},
      {"4242\\t3\\tSTART\\t{reply}\\tDO_DELETE", "4242\t3\tSTART\tC:\\t\\~tempo1.mp3\tDO_DELETE"},
      {"\\{reply}{reply", "{reply}{reply"},
      {"{windo", "{windo"},  // not the placeholder
      {"literal\ttab", "literal\ttab"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.written), c.bytes) << c.written;
}

TEST(ExpandText, WrongEscapesNameWhereTheyAre) {
  EXPECT_NE(ExpandError("abc\\").find("lone backslash"), std::string::npos);
  EXPECT_NE(ExpandError("ab\\q").find("\\q at character 3"), std::string::npos);
  EXPECT_NE(ExpandError("\\x4").find("two hexadecimal digits"), std::string::npos);
  EXPECT_NE(ExpandError("\\xg0").find("two hexadecimal digits"), std::string::npos);
}

TEST(ShowText, EveryByteComesBackThroughExpandText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string shown = ShowText(all);
  for (char c : shown) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 32 && u != 127) << "a control code is printed as it is: " << int(u);
  }
  EXPECT_EQ(Expanded(shown), all);
  EXPECT_EQ(ShowText("2\t3\t0\tmp3\\x\r\n"), "2\\t3\\t0\\tmp3\\\\x\\r\\n");
}

TEST(ParseScriptLine, CommandsRequestsAndNothing) {
  struct Case {
    const char* line;
    bool command;
    CommandKind kind;
    std::string text;
    int ms;
  } cases[] = {
      {"", false, {}, "", 0},
      {"   \t ", false, {}, "", 0},
      {"# a comment", false, {}, "", 0},
      {"  \t# an indented comment", false, {}, "", 0},
      {"0\\tT\\tA\\tword", true, CommandKind::Send, "0\\tT\\tA\\tword", 0},
      {"0\tT\tA\tword\r", true, CommandKind::Send, "0\tT\tA\tword", 0},  // a CR LF file
      {" 0\tT", true, CommandKind::Send, " 0\tT", 0},                    // blanks are the player's
      {"send wait 5", true, CommandKind::Send, "wait 5", 0},
      {"send", true, CommandKind::Send, "", 0},
      {"send #not a comment", true, CommandKind::Send, "#not a comment", 0},
      {"waiting", true, CommandKind::Send, "waiting", 0},  // a word, not the command
      {"wait 250", true, CommandKind::Wait, "", 250},
      {"wait 0", true, CommandKind::Wait, "", 0},
      {"expect OK", true, CommandKind::Expect, "OK", 0},
      {"expect  two blanks", true, CommandKind::Expect, " two blanks", 0},
      {"expect-prefix 2\\t", true, CommandKind::ExpectPrefix, "2\\t", 0},
      {"expect-no-reply", true, CommandKind::ExpectNoReply, "", 0},
      {"expect-notice EOF", true, CommandKind::ExpectNotice, "EOF", 0},
      {"close-window", true, CommandKind::CloseWindow, "", 0},
      {"write C:\\r.txt\\tresult 1", true, CommandKind::Write, "C:\\r.txt\\tresult 1", 0},
      {"write C:\\r.txt\t", true, CommandKind::Write, "C:\\r.txt\t", 0},  // an empty file
  };
  for (const Case& c : cases) {
    const std::optional<ScriptCommand> got = Line(c.line);
    ASSERT_EQ(got.has_value(), c.command) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->Kind, c.kind) << c.line;
    EXPECT_EQ(got->Text, c.text) << c.line;
    EXPECT_EQ(got->Milliseconds, c.ms) << c.line;
  }
}

TEST(ParseScriptLine, WrongLinesAreRefusedWithAReason) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"wait", "wait takes milliseconds"},
      {"wait -5", "wait takes milliseconds"},
      {"wait +5", "wait takes milliseconds"},
      {"wait 5s", "wait takes milliseconds"},
      {"wait 600001", "wait takes milliseconds"},
      {"expect", "needs a text"},
      {"expect-prefix", "needs a text"},
      {"expect-notice", "needs a text"},
      {"expect-no-reply now", "takes nothing"},
      {"close-window 1", "takes nothing"},
      {"write C:\\r.txt", "write needs a file name, a tab"},
      {"write \\tcontent", "write needs a file name, a tab"},
      {"0\\tT\\tA\\tw\\", "lone backslash"},
      {"expect O\\K", "unknown escape"},
  };
  for (const Case& c : cases) EXPECT_NE(LineError(c.line).find(c.reason), std::string::npos) << c.line;
}

TEST(ParseScript, KeepsOrderAndNamesTheWrongLine) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("# open\r\n0\tI\ta\tb\t{window}\r\nexpect OK\r\n\r\nwait 10", "s.txt", commands, error))
      << error;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].Kind, CommandKind::Send);
  EXPECT_EQ(commands[1].Kind, CommandKind::Expect);
  EXPECT_EQ(commands[2].Milliseconds, 10);

  commands.clear();
  EXPECT_FALSE(ParseScript("0\tV\ta\tb\nexpect OK\nwait soon\n", "s.txt", commands, error));
  EXPECT_EQ(error.rfind("s.txt:3: wait takes", 0), 0u) << error;
}

TEST(ParseArguments, RequestsOptionsAndMistakes) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseArguments(
      {"0\\tV\\tx\\tx", "--timeout", "250", "--script", "run.txt", "--find-timeout", "3000", "--output", "out.txt"}, o,
      error))
      << error;
  EXPECT_EQ(o.OutputFile, "out.txt");
  EXPECT_EQ(o.Requests, std::vector<std::string>{"0\\tV\\tx\\tx"});
  EXPECT_EQ(o.TimeoutMs, 250);
  EXPECT_EQ(o.FindTimeoutMs, 3000);
  EXPECT_EQ(o.ScriptFile, "run.txt");
  EXPECT_FALSE(o.Stats);
  Options withStats;
  ASSERT_TRUE(ParseArguments({"--stats", "0\\tV\\tx\\tx"}, withStats, error)) << error;
  EXPECT_TRUE(withStats.Stats);

  ASSERT_TRUE(ParseArguments({"-5\\tT\\ta\\tb", "--", "--script"}, o, error)) << error;
  EXPECT_EQ(o.Requests, (std::vector<std::string>{"-5\\tT\\ta\\tb", "--script"}));
  EXPECT_EQ(o.TimeoutMs, kDefaultTimeoutMs);
  EXPECT_EQ(o.FindTimeoutMs, 0);

  ASSERT_TRUE(ParseArguments({"--help"}, o, error));
  EXPECT_TRUE(o.Help);

  struct Wrong {
    std::vector<std::string> args;
    const char* reason;
  } wrong[] = {
      {{}, "nothing to do"},
      {{"--timeout"}, "needs a value"},
      {{"--timeout", "0", "x"}, "at least 1 ms"},
      {{"--timeout", "soon", "x"}, "--timeout takes milliseconds"},
      {{"--find-timeout", "-1", "x"}, "--find-timeout takes milliseconds"},
      {{"--verbose", "x"}, "unknown option --verbose"},
      {{"--script", "a", "--script", "b"}, "--script takes one file name"},
      {{"--output", "", "x"}, "--output takes one file name"},
      {{"ok", "bad\\"}, "request 2: a lone backslash"},
  };
  for (const Wrong& w : wrong) {
    EXPECT_FALSE(ParseArguments(w.args, o, error));
    EXPECT_NE(error.find(w.reason), std::string::npos) << error;
  }
}

TEST(CheckReply, ComparesTheLastReply) {
  const std::optional<std::string> ok = "OK", none, data = "2\t3\t0\tmp3";
  EXPECT_EQ(CheckReply(CommandKind::Expect, "OK", ok), "");
  EXPECT_EQ(CheckReply(CommandKind::Expect, "O", ok), "expected the reply \"O\", got \"OK\"");
  EXPECT_EQ(CheckReply(CommandKind::Expect, "OK", none), "expected the reply \"OK\", got no reply");
  EXPECT_EQ(CheckReply(CommandKind::ExpectPrefix, "2\t3", data), "");
  EXPECT_EQ(CheckReply(CommandKind::ExpectPrefix, "", data), "");
  EXPECT_EQ(CheckReply(CommandKind::ExpectPrefix, "2\t4", data),
            "expected a reply beginning with \"2\\t4\", got \"2\\t3\\t0\\tmp3\"");
  EXPECT_EQ(CheckReply(CommandKind::ExpectPrefix, "OK and more", ok),
            "expected a reply beginning with \"OK and more\", got \"OK\"");
  EXPECT_NE(CheckReply(CommandKind::ExpectPrefix, "x", none), "");
  EXPECT_EQ(CheckReply(CommandKind::ExpectNoReply, "", none), "");
  EXPECT_EQ(CheckReply(CommandKind::ExpectNoReply, "", ok), "expected no reply, got \"OK\"");
}

TEST(ReplyLog, EofIsANoticeEvenWhileARequestIsAnswered) {
  ReplyLog log;
  log.BeginRequest();
  // A START that replaces a playback: "OK" to the requester, then "EOF".
  EXPECT_EQ(log.Receive("OK"), ReplyLog::Arrival::Reply);
  EXPECT_EQ(log.Receive("EOF"), ReplyLog::Arrival::Notice);
  log.EndRequest();
  EXPECT_EQ(log.LastReply(), "OK");

  EXPECT_EQ(log.Receive("late"), ReplyLog::Arrival::Notice);  // between requests
  log.BeginRequest();
  EXPECT_FALSE(log.LastReply().has_value()) << "a new request starts without a reply";
  log.EndRequest();

  EXPECT_EQ(log.TakeNotice(), "EOF");
  EXPECT_EQ(log.TakeNotice(), "late");
  EXPECT_FALSE(log.TakeNotice().has_value());
}

TEST(ReplyLog, CountsRepliesThatWentAstray) {
  ReplyLog log;
  log.BeginRequest();
  log.Receive("first");
  log.Receive("second");  // one request, two replies
  log.EndRequest();
  log.Receive("EOF");    // a notice: fine at any time
  log.Receive("stray");  // a reply with no request
  EXPECT_EQ(log.Replies(), 2);
  EXPECT_EQ(log.ExtraReplies(), 1);
  EXPECT_EQ(log.StrayTexts(), 1);
  EXPECT_EQ(log.Notices(), 2);
  EXPECT_EQ(log.LastReply(), "second");
}

TEST(SplitWriteCommand, FileBeforeTheFirstTabContentAfter) {
  std::string file, content;
  ASSERT_TRUE(SplitWriteCommand("C:\\r.txt\tline 1\tstill content", file, content));
  EXPECT_EQ(file, "C:\\r.txt");
  EXPECT_EQ(content, "line 1\tstill content");
  EXPECT_FALSE(SplitWriteCommand("no tab at all", file, content));
  EXPECT_FALSE(SplitWriteCommand("\tno file", file, content));
}

TEST(UsageText, NamesTheClassTheSimulatorLooksFor) {
  EXPECT_NE(std::string(UsageText()).find("window (class TGetLexiconInfoForm and its caption)"), std::string::npos);
}

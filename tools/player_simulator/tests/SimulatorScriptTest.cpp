// The player simulator's written forms, scripts, command line and reply
// bookkeeping.
#include <gtest/gtest.h>

#include "SimulatorScript.h"

using namespace qrvl::simulator;
using qrvl::tools::Outcome;

namespace {

// Expands with 4242 as the {window} value and a reply value that contains backslashes. A failure
// is reported and yields an empty result, so the comparison in the test also fails.
std::string Expanded(std::string_view written) {
  const Outcome<std::string> out = ExpandText(written, Placeholders{"4242", "C:\\t\\~tempo1.mp3"});
  EXPECT_TRUE(out) << written << ": " << out.Message();
  return out ? *out : "";
}

// Expects the expansion to fail and returns its message, so callers can check what the message
// says.
std::string ExpandError(std::string_view written) {
  const Outcome<std::string> out = ExpandText(written, Placeholders{"1", ""});
  EXPECT_FALSE(out) << written;
  return out.Message();
}

// Returns nullopt both for a line that holds no command and, after a reported failure, for a
// refused line.
std::optional<ScriptCommand> Line(std::string_view line) {
  const Outcome<std::optional<ScriptCommand>> c = ParseScriptLine(line);
  EXPECT_TRUE(c) << line << ": " << c.Message();
  return c ? *c : std::nullopt;
}

std::string LineError(std::string_view line) {
  const Outcome<std::optional<ScriptCommand>> c = ParseScriptLine(line);
  EXPECT_FALSE(c) << line;
  return c.Message();
}

}  // namespace

// The reply value is substituted byte for byte and not expanded again: its "\t" stays a backslash
// and a t. An escaped brace such as \{window} stays literal, and an unfinished {windo is kept as
// plain text.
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
  // The NUL case builds its expected bytes in pieces, because a C string literal would end at the
  // NUL.
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.written), c.bytes) << c.written;
}

TEST(ExpandText, WrongEscapesNameWhereTheyAre) {
  EXPECT_NE(ExpandError("abc\\").find("lone backslash"), std::string::npos);
  // The message names the unknown escape and where it is in the text.
  EXPECT_NE(ExpandError("ab\\q").find("\\q at character 3"), std::string::npos);
  EXPECT_NE(ExpandError("\\x4").find("two hexadecimal digits"), std::string::npos);
  EXPECT_NE(ExpandError("\\xg0").find("two hexadecimal digits"), std::string::npos);
}

// Encodes all 256 byte values, then checks that the result holds no byte below 32 and no 127, and
// that ExpandText turns it back into exactly the original bytes.
TEST(ShowText, EveryByteComesBackThroughExpandText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string shown = ShowText(all);
  for (char c : shown) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 32 && u != 127) << "a control code is printed as it is: " << int(u);
  }
  EXPECT_EQ(Expanded(shown), all);
  // Tab becomes \t, a backslash becomes \\, and CR and LF become \r and \n.
  EXPECT_EQ(ShowText("2\t3\t0\tmp3\\x\r\n"), "2\\t3\\t0\\tmp3\\\\x\\r\\n");
}

// Blank lines and comments, indented or not, yield no command. Any other line that does not begin
// with a command word is a Send of the line as written, leading blanks included. Escapes are
// checked but not expanded here, and one trailing CR is dropped.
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
  // "send" forces a Send for text that would otherwise read as a command or a comment. A command
  // word must be the whole first word, so "waiting" is a request, and only the one blank after the
  // word is removed.
  for (const Case& c : cases) {
    const std::optional<ScriptCommand> got = Line(c.line);
    ASSERT_EQ(got.has_value(), c.command) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->Kind, c.kind) << c.line;
    EXPECT_EQ(got->Text, c.text) << c.line;
    EXPECT_EQ(got->Milliseconds, c.ms) << c.line;
  }
}

// wait takes plain digits from 0 to 600000, with no sign and no unit. The expect forms need a
// text. expect-no-reply and close-window refuse any argument. write needs a non-empty file name
// before a tab, and an escaped \t counts as that tab. Bad escapes are refused on any line.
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

// Both CR LF and LF end a line. Five lines give three commands: the comment and the blank line
// give none.
TEST(ParseScript, KeepsOrderAndNamesTheWrongLine) {
  const Outcome<std::vector<ScriptCommand>> script =
      ParseScript("# open\r\n0\tI\ta\tb\t{window}\r\nexpect OK\r\n\r\nwait 10", "s.txt");
  ASSERT_TRUE(script) << script.Message();
  const std::vector<ScriptCommand>& commands = *script;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].Kind, CommandKind::Send);
  EXPECT_EQ(commands[1].Kind, CommandKind::Expect);
  EXPECT_EQ(commands[2].Milliseconds, 10);

  const Outcome<std::vector<ScriptCommand>> wrong = ParseScript("0\tV\ta\tb\nexpect OK\nwait soon\n", "s.txt");
  EXPECT_FALSE(wrong);
  // The message names the file and the one-based number of the wrong line; here "wait soon" is the
  // third line.
  EXPECT_EQ(wrong.Message(), "s.txt:3: wait takes milliseconds from 0 to 600000, not \"soon\"");
}

// Words that are not options are requests, in the order given.
TEST(ParseArguments, RequestsOptionsAndMistakes) {
  Outcome<Options> parsed = ParseArguments(
      {"0\\tV\\tx\\tx", "--timeout", "250", "--script", "run.txt", "--find-timeout", "3000", "--output", "out.txt"});
  ASSERT_TRUE(parsed) << parsed.Message();
  Options o = *parsed;
  EXPECT_EQ(o.OutputFile, "out.txt");
  EXPECT_EQ(o.Requests, std::vector<std::string>{"0\\tV\\tx\\tx"});
  EXPECT_EQ(o.TimeoutMs, 250);
  EXPECT_EQ(o.FindTimeoutMs, 3000);
  EXPECT_EQ(o.ScriptFile, "run.txt");
  EXPECT_FALSE(o.Stats);
  parsed = ParseArguments({"--stats", "0\\tV\\tx\\tx"});
  ASSERT_TRUE(parsed) << parsed.Message();
  EXPECT_TRUE(parsed->Stats);

  // A word beginning with a single dash is a request, and every word after "--" is a request, even
  // one that looks like an option.
  parsed = ParseArguments({"-5\\tT\\ta\\tb", "--", "--script"});
  ASSERT_TRUE(parsed) << parsed.Message();
  EXPECT_EQ(parsed->Requests, (std::vector<std::string>{"-5\\tT\\ta\\tb", "--script"}));
  // Without the options, TimeoutMs is kDefaultTimeoutMs and FindTimeoutMs is 0.
  EXPECT_EQ(parsed->TimeoutMs, kDefaultTimeoutMs);
  EXPECT_EQ(parsed->FindTimeoutMs, 0);

  // --help alone is accepted even though it gives no request.
  parsed = ParseArguments({"--help"});
  ASSERT_TRUE(parsed) << parsed.Message();
  EXPECT_TRUE(parsed->Help);

  // Each wrong argument list has exactly one fault. --timeout must be at least 1, while
  // --find-timeout accepts 0 but not -1. --script may be given only once, --output refuses an
  // empty name, and a request with a bad escape is named by its one-based position.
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
    parsed = ParseArguments(w.args);
    EXPECT_FALSE(parsed);
    EXPECT_NE(parsed.Message().find(w.reason), std::string::npos) << parsed.Message();
  }
}

// Expect needs the exact text. ExpectPrefix holds for any reply that begins with its text, so an
// empty prefix holds for any reply, and a prefix longer than the reply fails. ExpectNoReply holds
// only when there was no reply. Texts in the failure messages have their control bytes escaped, so
// a tab shows as \t.
TEST(CheckReply, ComparesTheLastReply) {
  const std::optional<std::string> ok = "OK", none, data = "2\t3\t0\tmp3";
  struct Case {
    CommandKind kind;
    const char* expected;
    const std::optional<std::string>& reply;
    const char* failure;  // empty when it holds
  };
  const Case cases[] = {
      {CommandKind::Expect, "OK", ok, ""},
      {CommandKind::Expect, "O", ok, "expected the reply \"O\", got \"OK\""},
      {CommandKind::Expect, "OK", none, "expected the reply \"OK\", got no reply"},
      {CommandKind::ExpectPrefix, "2\t3", data, ""},
      {CommandKind::ExpectPrefix, "", data, ""},
      {CommandKind::ExpectPrefix, "2\t4", data, "expected a reply beginning with \"2\\t4\", got \"2\\t3\\t0\\tmp3\""},
      {CommandKind::ExpectPrefix, "OK and more", ok, "expected a reply beginning with \"OK and more\", got \"OK\""},
      {CommandKind::ExpectPrefix, "x", none, "expected a reply beginning with \"x\", got no reply"},
      {CommandKind::ExpectNoReply, "", none, ""},
      {CommandKind::ExpectNoReply, "", ok, "expected no reply, got \"OK\""},
  };
  for (const Case& c : cases) {
    const Outcome<> held = CheckReply(c.kind, c.expected, c.reply);
    // An empty failure text means the check must hold and give an empty message.
    EXPECT_EQ(held.Ok(), *c.failure == '\0') << c.expected;
    EXPECT_EQ(held.Message(), c.failure) << c.expected;
  }
}

// During a request, "EOF" is still classed as a notice and any other text is a reply. Between
// requests, every text is a notice. Notices are queued and taken in arrival order, and
// BeginRequest clears LastReply.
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

// ExtraReplies counts the replies after the first in one request, and LastReply keeps the latest
// one. A non-EOF text that arrives between requests counts as a notice and also as stray text.
// Here the notices are EOF and stray, so the count is 2.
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

// The file name ends at the first tab, and later tabs stay in the content. Input with no tab, or
// with an empty name, is refused.
TEST(SplitWriteCommand, FileBeforeTheFirstTabContentAfter) {
  const Outcome<WriteCommand> split = SplitWriteCommand("C:\\r.txt\tline 1\tstill content");
  ASSERT_TRUE(split) << split.Message();
  EXPECT_EQ(split->File, "C:\\r.txt");
  EXPECT_EQ(split->Content, "line 1\tstill content");
  EXPECT_FALSE(SplitWriteCommand("no tab at all"));
  EXPECT_FALSE(SplitWriteCommand("\tno file"));
}

// The help text must name the window class and caption that the simulator searches for.
TEST(UsageText, NamesTheClassTheSimulatorLooksFor) {
  EXPECT_NE(std::string(UsageText()).find("window (class TGetLexiconInfoForm and its caption)"), std::string::npos);
}

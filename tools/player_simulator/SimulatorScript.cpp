/*
 * Parses the simulator's command line and script into ScriptCommand values, and turns written text
 * into bytes and back. ExpandText resolves escapes and the {window} and {reply} placeholders.
 * Parsing runs it with the window as "0" and an empty reply, only to reject bad escapes early; the
 * run expands again with real values. ReplyLog sorts each arriving text into the last reply or a
 * queue of notices and counts protocol faults along the way. CheckReply and SplitWriteCommand
 * judge and split texts for the run.
 */
#include "SimulatorScript.h"

#include "lexicon/LexiconProtocol.h"
#include "text/AnsiText.h"
#include "text/Hex.h"

namespace qrvl::simulator {
namespace {

// Counts from 1, so a backslash at index 0 is reported as character 1.
std::string Position(size_t i) { return "at character " + std::to_string(i + 1); }

// One escape: the byte it stands for and how many characters it takes.
struct Escape {
  char Byte;
  size_t Length;
};

// Reads the escape whose backslash is at written[i].
tools::Outcome<Escape> ReadEscape(std::string_view written, size_t i) {
  // A backslash as the last character has nothing to escape.
  if (i + 1 >= written.size()) return tools::Fail("a lone backslash ends the text (write \\\\ for a backslash)");
  const char c = written[i + 1];
  switch (c) {
    case 't': return Escape{'\t', 2};
    case 'r': return Escape{'\r', 2};
    case 'n': return Escape{'\n', 2};
    case '\\': return Escape{'\\', 2};
    case '{': return Escape{'{', 2};
    case 'x': {
      // Each digit is bounds-checked on its own, so a text ending right after \x or after one
      // digit fails instead of reading past the end.
      const int hi = i + 2 < written.size() ? text::HexDigitValue(written[i + 2]) : -1;
      const int lo = i + 3 < written.size() ? text::HexDigitValue(written[i + 3]) : -1;
      if (hi < 0 || lo < 0) return tools::Fail("\\x needs two hexadecimal digits " + Position(i));
      // E.g. \x41: hi 4, lo 1, byte 4 * 16 + 1 = 65, with four characters consumed.
      return Escape{static_cast<char>(hi * 16 + lo), 4};
    }
    default:
      return tools::Fail(std::string("unknown escape \\") + c + " " + Position(i) +
                         " (known: \\t \\r \\n \\\\ \\{ \\xHH)");
  }
}

// Milliseconds for `what` (a command or an option), written as digits only.
tools::Outcome<int> ParseMilliseconds(std::string_view what, std::string_view text) {
  int value = 0;
  // The leading-digit test rejects a sign or a blank before parsing; 0 is allowed, and values
  // above kMaxMilliseconds fail.
  if (text.empty() || text[0] < '0' || text[0] > '9' || !text::TryParseInt32(text, value) || value > kMaxMilliseconds) {
    return tools::Fail(std::string(what) + " takes milliseconds from 0 to " + std::to_string(kMaxMilliseconds) +
                       ", not \"" + std::string(text) + "\"");
  }
  return value;
}

struct CommandWord {
  std::string_view Word;
  CommandKind Kind;
  bool TakesText;
};

// TakesText false makes anything after the word an error. Table order does not matter, because a
// word must be followed by a blank or the end of the line, so "expect" does not match
// "expect-prefix ...".
constexpr CommandWord kCommandWords[] = {
    {"send", CommandKind::Send, true},
    {"wait", CommandKind::Wait, true},
    {"expect", CommandKind::Expect, true},
    {"expect-prefix", CommandKind::ExpectPrefix, true},
    {"expect-no-reply", CommandKind::ExpectNoReply, false},
    {"expect-notice", CommandKind::ExpectNotice, true},
    {"close-window", CommandKind::CloseWindow, false},
    {"write", CommandKind::Write, true},
};

// The command word the line begins with (followed by a blank or nothing),
// and the text after that one blank.
const CommandWord* MatchCommandWord(std::string_view line, std::string_view& rest) {
  for (const CommandWord& w : kCommandWords) {
    if (line.substr(0, w.Word.size()) != w.Word) continue;
    if (line.size() == w.Word.size()) {
      rest = {};
      return &w;
    }
    // Exactly one blank is removed: "send  x" gives the text " x", with its leading blank kept. A
    // line starting with blanks matches no word and becomes a request.
    if (line[w.Word.size()] == ' ') {
      rest = line.substr(w.Word.size() + 1);
      return &w;
    }
  }
  return nullptr;
}

tools::Outcome<> CheckWritten(std::string_view written) {
  // Only the escapes are checked here, so the window is given as "0" and the reply as empty.
  if (const tools::Outcome<std::string> expanded = ExpandText(written, Placeholders{"0", ""}); !expanded)
    return expanded.Failure();
  return tools::Done();
}

// The command a command word and the text after it make.
tools::Outcome<ScriptCommand> CommandOf(const CommandWord& word, std::string_view rest) {
  if (!word.TakesText && !rest.empty()) return tools::Fail(std::string(word.Word) + " takes nothing after it");
  ScriptCommand c{word.Kind, std::string(rest), 0};
  switch (word.Kind) {
    case CommandKind::Wait: {
      const tools::Outcome<int> ms = ParseMilliseconds("wait", rest);
      if (!ms) return ms.Failure();
      c.Milliseconds = *ms;
      // wait keeps only the number.
      c.Text.clear();
      break;
    }
    case CommandKind::Expect:
    case CommandKind::ExpectPrefix:
    case CommandKind::ExpectNotice:
      // Empty text is refused only for these three; send accepts an empty request.
      if (rest.empty())
        return tools::Fail(std::string(word.Word) + " needs a text (expect-no-reply checks that nothing came)");
      // These texts then get the same escape check as a request.
      [[fallthrough]];
    case CommandKind::Send:
      if (tools::Outcome<> written = CheckWritten(rest); !written) return written.Failure();
      break;
    case CommandKind::Write: {
      // Expanded first so that a tab written as \t counts when the file name is split off.
      const tools::Outcome<std::string> expanded = ExpandText(rest, Placeholders{"0", ""});
      if (!expanded) return expanded.Failure();
      if (const tools::Outcome<WriteCommand> split = SplitWriteCommand(*expanded); !split) return split.Failure();
      break;
    }
    case CommandKind::ExpectNoReply:
    case CommandKind::CloseWindow: break;
  }
  return c;
}

// An option's value, taken into the options.
tools::Outcome<> SetOption(const std::string& option, const std::string& value, Options& options) {
  // Each file option may be given once; a repeat or an empty value fails.
  if (option == "--script" || option == "--output") {
    std::string& file = option == "--script" ? options.ScriptFile : options.OutputFile;
    if (!file.empty() || value.empty()) return tools::Fail(option + " takes one file name");
    file = value;
    return tools::Done();
  }
  const tools::Outcome<int> ms = ParseMilliseconds(option, value);
  if (!ms) return ms.Failure();
  (option == "--timeout" ? options.TimeoutMs : options.FindTimeoutMs) = *ms;
  return tools::Done();
}

bool TakesValue(const std::string& option) {
  return option == "--script" || option == "--output" || option == "--timeout" || option == "--find-timeout";
}

}  // namespace

tools::Outcome<std::string> ExpandText(std::string_view written, const Placeholders& placeholders) {
  const std::pair<std::string_view, std::string_view> names[] = {{"{window}", placeholders.Window},
                                                                 {"{reply}", placeholders.Reply}};
  std::string out;
  size_t i = 0;
  while (i < written.size()) {
    // Escapes are taken first, so \{window} yields the literal {window}: the escaped brace is
    // output, and the rest is copied character by character.
    if (written[i] == '\\') {
      const tools::Outcome<Escape> escape = ReadEscape(written, i);
      if (!escape) return escape.Failure();
      out += escape->Byte;
      i += escape->Length;
      continue;
    }
    bool replaced = false;
    for (const auto& [name, value] : names) {
      if (written.substr(i, name.size()) != name) continue;
      // Placeholder values are inserted as they are, without escape processing.
      out += value;
      i += name.size();
      replaced = true;
      break;
    }
    // Any other character, including a { that starts no placeholder, is copied unchanged.
    if (!replaced) out += written[i++];
  }
  return out;
}

std::string ShowText(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 128 up pass through unchanged, and braces are not escaped; e.g. byte 7 shows as
    // \x07.
    switch (c) {
      case '\t': shown += "\\t"; break;
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      case '\\': shown += "\\\\"; break;
      default:
        if (u < 32 || u == 127) {
          shown += "\\x" + text::Hex(u, 2);
        } else {
          shown += c;
        }
    }
  }
  return shown;
}

tools::Outcome<std::optional<ScriptCommand>> ParseScriptLine(std::string_view line) {
  using Line = std::optional<ScriptCommand>;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF files
  // Used only to spot blank and comment lines; command words are matched on the untrimmed line.
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') return Line();

  std::string_view rest;
  const CommandWord* word = MatchCommandWord(line, rest);
  // Not a command: the whole line is a request once its escapes check out.
  if (!word) {
    if (tools::Outcome<> written = CheckWritten(line); !written) return written.Failure();
    return Line(ScriptCommand{CommandKind::Send, std::string(line), 0});
  }
  tools::Outcome<ScriptCommand> command = CommandOf(*word, rest);
  if (!command) return command.Failure();
  return Line(std::move(command).Value());
}

tools::Outcome<std::vector<ScriptCommand>> ParseScript(std::string_view content, std::string_view name) {
  std::vector<ScriptCommand> commands;
  size_t lineNumber = 0;
  // Lines split on LF and are numbered from 1, counting blank and comment lines, so an error names
  // the real file line; a final newline adds no empty line.
  while (!content.empty()) {
    ++lineNumber;
    const size_t end = content.find('\n');
    const std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    tools::Outcome<std::optional<ScriptCommand>> command = ParseScriptLine(line);
    if (!command) return tools::Fail(std::string(name) + ":" + std::to_string(lineNumber) + ": " + command.Message());
    // Blank and comment lines give nullopt and add nothing.
    if (*command) commands.push_back(std::move(**command));
  }
  return commands;
}

tools::Outcome<Options> ParseArguments(const std::vector<std::string>& args) {
  Options options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An argument after "--", one shorter than two characters such as "-", or one not starting
    // with "--" is a request, numbered from 1 in its error message.
    if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      if (tools::Outcome<> written = CheckWritten(a); !written)
        return tools::Fail("request " + std::to_string(options.Requests.size() + 1) + ": " + written.Message());
      options.Requests.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help") {
      options.Help = true;
    } else if (a == "--stats") {
      options.Stats = true;
    } else if (!TakesValue(a)) {
      return tools::Fail("unknown option " + a);
    } else if (i + 1 >= args.size()) {
      return tools::Fail(a + " needs a value");
    } else if (tools::Outcome<> set = SetOption(a, args[++i], options); !set) {
      return set.Failure();
    }
  }
  // Checked after all arguments, so option order does not matter; --find-timeout may stay 0.
  if (options.TimeoutMs == 0) return tools::Fail("--timeout must be at least 1 ms");
  // --help alone is enough; otherwise there must be something to send or run.
  if (!options.Help && options.Requests.empty() && options.ScriptFile.empty())
    return tools::Fail("nothing to do: give requests or --script FILE");
  return options;
}

const char* UsageText() {
  // The window's class as the protocol names it, which is what the simulator looks for.
  static const std::string text =
      std::string(
          "Usage: player_simulator [--script FILE] [--output FILE] [--timeout MS] [--find-timeout MS]\n"
          "                        [--stats] [--] [REQUEST ...]\n"
          "\n"
          "Plays the course player's part towards a running Start.exe: finds its lexicon\n"
          "window (class ") +
      lexicon::kLexiconWindowClass +
      " and its caption), sends each request as\n"
      "WM_COPYDATA with the simulator's own hidden window as the reply target, and\n"
      "prints what comes back. Requests on the command line are sent first, then\n"
      "the script runs.\n"
      "\n"
      "Options:\n"
      "  --script FILE      run the lines of FILE (below)\n"
      "  --output FILE      write everything, error messages included, to FILE\n"
      "                     (made anew) instead of the console\n"
      "  --timeout MS       longest wait for one request to be taken, and for a\n"
      "                     notice awaited by expect-notice (default 5000)\n"
      "  --find-timeout MS  keep looking for the lexicon window this long\n"
      "                     (default 0: look once)\n"
      "  --stats            end with a line \"stats: ...\": requests, replies, notices,\n"
      "                     protocol faults (a request answered twice, a reply that\n"
      "                     came between requests), slowest reply and total time;\n"
      "                     then a line per request kind (\"stats kind T: ...\":\n"
      "                     count, p50, p99, max) and one per reply over 100 ms;\n"
      "                     a protocol fault makes the exit code 1\n"
      "  --help             this text\n"
      "  --                 what follows are requests, even if they begin with --\n"
      "\n"
      "A request is NotifyHandle TAB Kind TAB Arg1 TAB Arg2 [TAB Rest], written\n"
      "with escapes: \\t tab, \\r, \\n, \\\\ backslash, \\{ brace, \\xHH any byte.\n"
      "{window} stands for the simulator's window handle in decimal: the player's\n"
      "window that \"I\" and \"C\" name, and the window that gets \"EOF\" for kind \"3\".\n"
      "{reply} stands for the last reply, e.g. the media file that \"M\" named.\n"
      "  player_simulator \"0\\tI\\tkey1\\tkey2\\t{window}\" \"0\\tR\\tword\\tmeaning\" \"0\\tV\\t-\\t-\"\n"
      "\n"
      "Script lines (tabs may also be written as they are):\n"
      "  # comment, or a blank line   skipped\n"
      "  REQUEST                      any line that is not one of the commands below\n"
      "  send TEXT                    a request, also one that looks like a command\n"
      "  wait MS                      take messages for MS ms, so late notices arrive\n"
      "  expect TEXT                  the last request's reply is TEXT\n"
      "  expect-prefix TEXT           the last reply begins with TEXT\n"
      "  expect-no-reply              the last request got no reply\n"
      "  expect-notice TEXT           the next notice, waited for up to --timeout, is TEXT\n"
      "  close-window                 destroy the player window; a new one takes its place\n"
      "  write FILE\\tTEXT             write TEXT into FILE (made anew), e.g. a result\n"
      "                               file for \"S\" to store\n"
      "\n"
      "Output, one line each, with the escapes above: \"send: REQUEST\", \"reply: TEXT\",\n"
      "\"no reply\", \"notice: TEXT\" (\"EOF\" at the end of a playback, or anything that\n"
      "arrives between requests). A failed expectation is reported on the error\n"
      "output and ends the run.\n"
      "\n"
      "Exit codes: 0 done, every expectation held; 1 an expectation failed;\n"
      "2 wrong command line or script; 3 the lexicon window was not found;\n"
      "4 a request was not taken (no answer within the timeout, or the window\n"
      "is gone); 5 the simulator's own window could not be made.\n";
  // Built once on the first call; the static string keeps the returned pointer valid afterwards.
  return text.c_str();
}

tools::Outcome<> CheckReply(CommandKind kind, std::string_view expected, const std::optional<std::string>& lastReply) {
  const std::string got = lastReply ? "\"" + ShowText(*lastReply) + "\"" : std::string("no reply");
  switch (kind) {
    case CommandKind::Expect:
      if (lastReply && *lastReply == expected) return tools::Done();
      return tools::Fail("expected the reply \"" + ShowText(expected) + "\", got " + got);
    case CommandKind::ExpectPrefix:
      // A count past the end compares the whole reply, so a reply shorter than the expected text
      // fails. An empty expected text matches any reply, but a reply must still exist.
      if (lastReply && lastReply->compare(0, expected.size(), expected) == 0) return tools::Done();
      return tools::Fail("expected a reply beginning with \"" + ShowText(expected) + "\", got " + got);
    case CommandKind::ExpectNoReply:
      if (!lastReply) return tools::Done();
      return tools::Fail("expected no reply, got " + got);
    // Reached for the kinds that are not reply expectations; RunOne passes only the three that
    // are.
    default: return tools::Fail("not an expectation about a reply");
  }
}

void ReplyLog::BeginRequest() {
  inRequest_ = true;
  // Cleared so that expect and expect-no-reply see only this request's answer.
  lastReply_.reset();
}

ReplyLog::Arrival ReplyLog::Receive(std::string text) {
  // kReplyEof is a notice even during a request and is never counted as stray; any other text
  // outside a request is a stray notice.
  if (text == lexicon::kReplyEof || !inRequest_) {
    if (text != lexicon::kReplyEof) ++strayTexts_;
    ++notices_total_;
    notices_.push_back(std::move(text));
    return Arrival::Notice;
  }
  // A second text within one request counts as extra and replaces the first, so expectations see
  // the latest.
  if (lastReply_) ++extraReplies_;
  ++replies_;
  lastReply_ = std::move(text);
  return Arrival::Reply;
}

tools::Outcome<WriteCommand> SplitWriteCommand(std::string_view expanded) {
  // Only the first tab splits, so the content may hold more tabs; a tab in first position means an
  // empty file name.
  const size_t tab = expanded.find('\t');
  if (tab == std::string_view::npos || tab == 0)
    return tools::Fail("write needs a file name, a tab (\\t) and the content");
  return WriteCommand{std::string(expanded.substr(0, tab)), std::string(expanded.substr(tab + 1))};
}

std::optional<std::string> ReplyLog::TakeNotice() {
  if (notices_.empty()) return std::nullopt;
  // Oldest first, so notices are matched in arrival order.
  std::string n = std::move(notices_.front());
  notices_.pop_front();
  return n;
}

}  // namespace qrvl::simulator

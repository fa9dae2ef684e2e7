// The player simulator's portable half: how requests and expectations are
// written (escapes, the window placeholder), what a script line means, the
// command line, and the bookkeeping of what came back.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"

namespace qrvl::simulator {

enum ExitCode {
  kExitOk = 0,
  kExitExpectationFailed = 1,
  kExitUsage = 2,
  kExitLexiconNotFound = 3,
  kExitSendFailed = 4,
  kExitSetupFailed = 5,
};

// What the placeholders stand for: {window} the simulator's own window
// handle in decimal, {reply} the last reply (empty when there was none), so
// that a file the starter named can be handed back to it.
struct Placeholders {
  std::string_view Window;
  std::string_view Reply;
};

// Turns written text into bytes: \t tab, \r, \n, \\ backslash, \{ a brace,
// \xHH any byte, and the placeholders. Fails with a message naming the
// position when an escape is unknown or incomplete.
tools::Outcome<std::string> ExpandText(std::string_view written, const Placeholders& placeholders);

// Bytes in the same written form, so that a printed reply can be pasted into
// an expectation: tab, CR, LF and backslash as above, every other code below
// 32 and 127 as \xHH, the rest unchanged.
std::string ShowText(std::string_view bytes);

enum class CommandKind {
  Send,           // a request, or "send TEXT"
  Wait,           // "wait MS": take messages for MS milliseconds
  Expect,         // "expect TEXT": the last reply is TEXT
  ExpectPrefix,   // "expect-prefix TEXT": the last reply begins with TEXT
  ExpectNoReply,  // "expect-no-reply": the last request got no reply
  ExpectNotice,   // "expect-notice TEXT": the next notice (waited for) is TEXT
  CloseWindow,    // "close-window": the player window goes, a new one takes its place
  Write,          // "write FILE TEXT": a file the player hands over (for "S"); FILE ends at a tab
};

struct ScriptCommand {
  CommandKind Kind = CommandKind::Send;
  std::string Text;      // as written: expanded when run, since {window} can change
  int Milliseconds = 0;  // wait
};

// One line of a script. Blank lines and lines whose first non-blank
// character is '#' give no command. A line that begins with a command word
// and a blank (or is the word alone) is that command; any other line is a
// request sent as written (no command: nullopt). Fails with a message when
// the line is wrong.
tools::Outcome<std::optional<ScriptCommand>> ParseScriptLine(std::string_view line);

// A whole script's commands in order; errors are prefixed with "name:line: ".
tools::Outcome<std::vector<ScriptCommand>> ParseScript(std::string_view content, std::string_view name);

inline constexpr int kDefaultTimeoutMs = 5000;
inline constexpr int kMaxMilliseconds = 600000;

struct Options {
  std::vector<std::string> Requests;  // from the command line, run first
  std::string ScriptFile;             // then the script's commands
  std::string OutputFile;             // instead of the console, errors included
  int TimeoutMs = kDefaultTimeoutMs;  // one send, and one wait for a notice
  int FindTimeoutMs = 0;              // how long to look for the lexicon window
  bool Stats = false;                 // a summary line at the end (counts, times)
  bool Help = false;
};

// The options of a command line (the arguments after the program's name), or
// what is wrong with it.
tools::Outcome<Options> ParseArguments(const std::vector<std::string>& args);

const char* UsageText();

// "write FILE TEXT": the file name is what comes before the first tab (written
// as \t or as a tab), the content what follows. Fails when there is no tab or
// no file name.
struct WriteCommand {
  std::string File;
  std::string Content;
};
tools::Outcome<WriteCommand> SplitWriteCommand(std::string_view expanded);

// Whether an expectation holds for the last reply; the failure is the message
// to print. expected is already expanded.
tools::Outcome<> CheckReply(CommandKind kind, std::string_view expected, const std::optional<std::string>& lastReply);

// What arrived from the lexicon window. "EOF" is always a notice (the end of
// a playback, which may arrive while a later request is being answered);
// anything else is a reply to the request being sent, or a notice when it
// arrives between requests.
class ReplyLog {
 public:
  enum class Arrival { Reply, Notice };

  void BeginRequest();
  void EndRequest() { inRequest_ = false; }
  Arrival Receive(std::string text);

  const std::optional<std::string>& LastReply() const { return lastReply_; }
  // Protocol faults seen so far: a request answered more than once, and a
  // text other than "EOF" that arrived when no request was being answered.
  // Either means a reply went to the wrong window or was sent twice.
  int ExtraReplies() const { return extraReplies_; }
  int StrayTexts() const { return strayTexts_; }
  int Replies() const { return replies_; }
  int Notices() const { return notices_total_; }
  // The oldest notice not yet taken.
  std::optional<std::string> TakeNotice();

 private:
  bool inRequest_ = false;
  std::optional<std::string> lastReply_;
  int extraReplies_ = 0;
  int strayTexts_ = 0;
  int replies_ = 0;
  int notices_total_ = 0;
  std::deque<std::string> notices_;
};

}  // namespace qrvl::simulator

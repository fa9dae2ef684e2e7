// The player simulator's Windows half: its own window for the replies, the
// bounded send to the lexicon window, and the run of a script.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SimulatorScript.h"
#include "Window.h"

namespace qrvl::simulator {

struct ReplyTimes {
  std::chrono::steady_clock::time_point Came, Handled;
};

// A hidden top-level window standing for the player: it receives the
// replies and notices and prints each as it arrives.
class TPlayerWindow : public win::Window {
 public:
  TPlayerWindow(ReplyLog& log, std::FILE* out) : log_(log), out_(out) {}
  // Fails, saying why, when the window cannot be made.
  tools::Outcome<> Create();
  void Destroy() { DestroyHandle(); }
  // The handle in decimal, as {window} is replaced.
  std::string HandleText() const;
  // When the reply to the request being sent came and when this window was
  // done with it; empty until it has come.
  const std::optional<ReplyTimes>& Reply() const { return reply_; }
  void ForgetReply() { reply_.reset(); }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  ReplyLog& log_;
  std::FILE* out_;
  std::optional<ReplyTimes> reply_;
};

class SimulatorRun {
 public:
  SimulatorRun(HWND lexicon, int timeoutMs, std::FILE* out, std::FILE* err, bool stats = false)
      : lexicon_(lexicon), timeoutMs_(timeoutMs), out_(out), err_(err), stats_(stats), window_(log_, out) {}
  // Makes the player window and runs the commands in order; the exit code.
  int Run(const std::vector<ScriptCommand>& commands);

 private:
  HWND lexicon_;
  int timeoutMs_;
  std::FILE* out_;
  std::FILE* err_;
  bool stats_;
  int requests_ = 0;
  std::chrono::steady_clock::time_point start_;
  double slowestMs_ = 0;
  std::string slowestRequest_;
  // Every reply's time by request kind, for the figures of --stats, and the
  // replies slower than kSlowReplyMs with the time into the run they came.
  static constexpr double kSlowReplyMs = 100;
  std::map<std::string, std::vector<double>> replyMs_;
  std::vector<std::string> slowReplies_;
  ReplyLog log_;
  TPlayerWindow window_;

  int RunOne(const ScriptCommand& command);
  int Send(const std::string& written);
  int ExpectNotice(const std::string& written);
  int CloseWindow();
  int Write(const std::string& written);
  // The "stats:" line; kExitExpectationFailed when the protocol was broken.
  int ReportStats(int code, double elapsedMs);
  void ReportKinds();
  void Record(const std::string& text, double tookMs, const std::optional<ReplyTimes>& reply,
              std::chrono::steady_clock::time_point sentAt);
  std::string Expand(const std::string& written) const;
  // Takes the thread's messages until the time is up or done() holds.
  template <typename Done>
  void Pump(int milliseconds, Done done);
};

}  // namespace qrvl::simulator

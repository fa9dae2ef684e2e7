/*
 * Drives a script against the lexicon window over WM_COPYDATA and reports what comes back. Run
 * creates a hidden player window, then hands each command to RunOne, stopping at the first
 * non-zero exit code. Send brackets each blocking SendMessageTimeoutA with ReplyLog::BeginRequest
 * and EndRequest. Texts that the player window's HandleMessage receives during that span count as
 * the reply; those that come outside it count as notices. Wait and ExpectNotice pump the thread's
 * messages so late notices reach the window. Per-request timings feed the statistics printed at
 * the end when they were asked for.
 */
#include "SimulatorRun.h"

#include <chrono>
#include <cstdint>

#include "Errors.h"
#include "Files.h"
#include "lexicon/LexiconProtocol.h"
#include "Handles.h"
#include "lexicon/RequestTiming.h"

namespace qrvl::simulator {
namespace {

// With the caption, the name by which the player finds the lexicon window.
constexpr const char* kPlayerClass = "TPlayerSimulatorWindow";

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, clamped so a passed deadline gives 0 rather than a
// negative wait; e.g. 30 ms ahead gives 30, and 5 ms behind gives 0.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void PrintLine(std::FILE* f, const std::string& line) {
  std::fputs(line.c_str(), f);
  std::fputc('\n', f);
  std::fflush(f);  // whoever watches the output sees each line at once
}

}  // namespace

// Registers the class and creates the window; a PlatformError from either step becomes a failed
// Outcome carrying its message instead of propagating.
tools::Outcome<> TPlayerWindow::Create() {
  try {
    RegisterWindowClass(kPlayerClass, nullptr, nullptr);
    // Top-level (the lexicon window checks "I"'s window among the top-level
    // windows), never shown.
    CreateHandle(kPlayerClass, "Quorvel player simulator", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
    return tools::Done();
  } catch (const win::PlatformError& e) {
    return tools::Fail(e.what());
  }
}

// The handle's pointer value in decimal, the form {window} expands to; it changes whenever
// close-window makes a new window.
std::string TPlayerWindow::HandleText() const { return std::to_string(reinterpret_cast<uintptr_t>(Handle())); }

// Each WM_COPYDATA is one text from the lexicon side; ReplyLog decides whether it is a reply or a
// notice by whether a send is in progress.
LRESULT TPlayerWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::string text;
    // A null pointer or a zero size leaves the text empty, so an empty message is still logged and
    // printed.
    if (cds && cds->lpData && cds->cbData > 0) text.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    // Made before the text is moved into the log.
    const std::string shown = ShowText(text);
    // Taken before logging and printing, so Handled minus Came measures this window's own
    // handling, printing and flushing included.
    const Clock::time_point came = Clock::now();
    const bool reply = log_.Receive(std::move(text)) == ReplyLog::Arrival::Reply;
    PrintLine(out_, (reply ? "reply: " : "notice: ") + shown);
    // Only replies get times; Send clears them before each request, so an empty value afterwards
    // means no reply came during that send.
    if (reply) reply_ = ReplyTimes{came, Clock::now()};
    // Nonzero tells the sender the data was taken.
    return TRUE;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

template <typename Done>
void SimulatorRun::Pump(int milliseconds, Done done) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    MSG msg;
    // Everything queued is dispatched before done() is tested, so a notice delivered in this pass
    // satisfies it without another wait; with 0 ms the loop drains once and returns.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (done()) return;
    // Otherwise the thread sleeps until any input arrives or the deadline passes, then loops; a
    // wake-up that leaves done() false just waits again for the remainder.
    const int left = RemainingMs(deadline);
    if (left == 0) return;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

int SimulatorRun::Run(const std::vector<ScriptCommand>& commands) {
  if (const tools::Outcome<> created = window_.Create(); !created) {
    PrintLine(err_, "player_simulator: cannot make the player window: " + created.Message());
    return kExitSetupFailed;
  }
  start_ = Clock::now();
  int code = kExitOk;
  // Commands run in order; the first non-zero code ends the script and is the code returned or
  // handed to ReportStats.
  for (const ScriptCommand& c : commands) {
    code = RunOne(c);
    if (code != kExitOk) break;
  }
  if (!stats_) return code;
  // Elapsed time runs from the window's creation to here, so it includes a run that ended early.
  return ReportStats(code, std::chrono::duration<double, std::milli>(Clock::now() - start_).count());
}

int SimulatorRun::ReportStats(int code, double elapsedMs) {
  char line[320];
  std::snprintf(line, sizeof line,
                "stats: requests %d, replies %d, notices %d, extra replies %d, stray replies %d, "
                "slowest reply %.1f ms, elapsed %.0f ms",
                requests_, log_.Replies(), log_.Notices(), log_.ExtraReplies(), log_.StrayTexts(), slowestMs_,
                elapsedMs);
  PrintLine(out_, std::string(line) + (slowestRequest_.empty() ? "" : " (slowest: " + slowestRequest_ + ")"));
  ReportKinds();
  // Stray or doubled replies only turn a successful run into a failure; an earlier failure's code
  // is kept as it is.
  if (code == kExitOk && (log_.ExtraReplies() > 0 || log_.StrayTexts() > 0)) {
    PrintLine(err_, "player_simulator: replies went astray (answered twice, or between requests)");
    return kExitExpectationFailed;
  }
  return code;
}

// One line per request kind: how many, the median, the 99th percentile
// (nearest rank) and the slowest; then each reply over kSlowReplyMs.
void SimulatorRun::ReportKinds() {
  // replyMs_ is a map, so the kinds print in sorted order.
  for (const auto& [kind, ms] : replyMs_) {
    PrintLine(out_,
              "stats kind " + kind + ": requests " + std::to_string(ms.size()) + ", " + lexicon::LatencyFigures(ms));
  }
  for (const std::string& slow : slowReplies_) PrintLine(out_, slow);
}

void SimulatorRun::Record(const std::string& text, double tookMs, const std::optional<ReplyTimes>& reply,
                          Clock::time_point sentAt) {
  const std::string kind = lexicon::RequestKind(text);
  replyMs_[kind].push_back(tookMs);
  // Every request counts toward its kind's figures; only those over kSlowReplyMs get a detail
  // line.
  if (tookMs <= kSlowReplyMs) return;
  // Where the time went, as this side sees it: until the reply came, the
  // starter worked on this request or on others ahead of it; then this
  // window handled the reply; after that, until the send returned, the
  // starter served requests that came while it delivered the reply.
  const auto ms = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  char split[120] = "no reply";
  if (reply) {
    // E.g. sent at 0, reply came at 80, handled by 82, send returned at 150: reply after 80.0 ms,
    // handled in 2.0 ms, then 150 - 82 = 68.0 ms until the send returned.
    std::snprintf(split, sizeof split, "reply after %.1f ms, handled in %.1f ms, then %.1f ms until the send returned",
                  ms(sentAt, reply->Came), ms(reply->Came, reply->Handled), tookMs - ms(sentAt, reply->Handled));
  }
  char line[300];
  std::snprintf(line, sizeof line, "slow reply: kind %s, %.1f ms (%s), sent %.0f ms into the run", kind.c_str(), tookMs,
                split, ms(start_, sentAt));
  slowReplies_.push_back(line);
}

int SimulatorRun::Write(const std::string& written) {
  // The script was checked when it was read: the command splits.
  const tools::Outcome<WriteCommand> command = SplitWriteCommand(Expand(written));
  // At run time {reply} holds the real last reply, so the split can come out differently from the
  // check made when the script was read.
  if (!command) {
    PrintLine(err_, "player_simulator: " + command.Message());
    return kExitSetupFailed;
  }
  const std::string& file = command->File;
  win::UniqueFile f(
      ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  size_t done = 0;
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(command->Content.data()), command->Content.size());
  if (!f || !win::WriteAllBytes(f.Get(), bytes, done)) {
    PrintLine(err_, "player_simulator: cannot write " + file + ": " + win::SystemErrorText(::GetLastError()));
    return kExitSetupFailed;
  }
  return kExitOk;
}

int SimulatorRun::RunOne(const ScriptCommand& c) {
  switch (c.Kind) {
    case CommandKind::Send: return Send(c.Text);
    // A done() that never holds makes wait take messages for the full time.
    case CommandKind::Wait: Pump(c.Milliseconds, [] { return false; }); return kExitOk;
    case CommandKind::Expect:
    case CommandKind::ExpectPrefix:
    case CommandKind::ExpectNoReply: {
      // The expected text is expanded with the current last reply, so {reply} inside an
      // expectation stands for that same reply.
      const tools::Outcome<> held = CheckReply(c.Kind, Expand(c.Text), log_.LastReply());
      if (held) return kExitOk;
      PrintLine(err_, "player_simulator: " + held.Message());
      return kExitExpectationFailed;
    }
    case CommandKind::ExpectNotice: return ExpectNotice(c.Text);
    case CommandKind::CloseWindow: return CloseWindow();
    case CommandKind::Write: return Write(c.Text);
  }
  // Reached only for a Kind outside the listed values.
  return kExitOk;
}

std::string SimulatorRun::Expand(const std::string& written) const {
  // Read anew on each expansion, since close-window replaces the window and each send replaces the
  // last reply.
  const std::string window = window_.HandleText();
  const std::string reply = log_.LastReply().value_or("");
  // Checked when the script was read: what is written expands.
  tools::Outcome<std::string> text = ExpandText(written, Placeholders{window, reply});
  // A failed expansion gives an empty string; parsing already rejected texts whose expansion
  // fails.
  return text ? std::move(text).Value() : std::string();
}

int SimulatorRun::Send(const std::string& written) {
  // Expanded before BeginRequest clears the last reply, so {reply} in a request is the previous
  // request's reply.
  std::string text = Expand(written);
  PrintLine(out_, "send: " + ShowText(text));
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(text.size());
  // An empty request goes out with a null data pointer and size 0.
  cds.lpData = text.empty() ? nullptr : text.data();
  DWORD_PTR result = 0;
  log_.BeginRequest();
  // Cleared so that Record sees only a reply that arrives during this send.
  window_.ForgetReply();
  ++requests_;
  const Clock::time_point sentAt = Clock::now();
  ::SetLastError(0);
  // Not SMTO_BLOCK: the replies are sent to us while we wait, and must be taken.
  const LRESULT sent = ::SendMessageTimeoutA(lexicon_, WM_COPYDATA, reinterpret_cast<WPARAM>(window_.Handle()),
                                             reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                             static_cast<UINT>(timeoutMs_), &result);
  // Read right after the call; because the error was set to 0 beforehand, a stale error is not
  // reported, and both 0 and ERROR_TIMEOUT are treated as a timeout below.
  const DWORD lastError = ::GetLastError();
  // From here on, any arriving text is a notice.
  log_.EndRequest();
  const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
  if (tookMs > slowestMs_) {
    slowestMs_ = tookMs;
    slowestRequest_ = ShowText(text);
  }
  // Recorded even when the send failed, with the full time it took.
  Record(text, tookMs, window_.Reply(), sentAt);
  if (!sent) {
    std::string why;
    if (!::IsWindow(lexicon_))
      why = "the lexicon window is gone (has the starter ended?)";
    else if (lastError == ERROR_TIMEOUT || lastError == 0)
      why = "the starter did not take it within " + std::to_string(timeoutMs_) + " ms (is it busy or hung?)";
    else
      why = win::SystemErrorText(lastError);
    PrintLine(err_, "player_simulator: the request was not delivered: " + why);
    return kExitSendFailed;
  }
  // Delivered but unanswered: no reply arrived while the send was blocked.
  if (!log_.LastReply()) PrintLine(out_, "no reply");
  return kExitOk;
}

int SimulatorRun::ExpectNotice(const std::string& written) {
  // A notice already queued, such as one that arrived during an earlier send, is used before any
  // waiting.
  std::optional<std::string> notice = log_.TakeNotice();
  if (!notice) {
    // Takes messages up to the timeout and stops as soon as one notice is queued; only the oldest
    // notice is consumed.
    Pump(timeoutMs_, [&] { return (notice = log_.TakeNotice()).has_value(); });
  }
  const std::string expected = Expand(written);
  // Exact byte comparison; a different notice is still consumed and reported.
  if (notice && *notice == expected) return kExitOk;
  PrintLine(err_, "player_simulator: expected the notice \"" + ShowText(expected) + "\", got " +
                      (notice ? "\"" + ShowText(*notice) + "\"" : "none within " + std::to_string(timeoutMs_) + " ms"));
  return kExitExpectationFailed;
}

int SimulatorRun::CloseWindow() {
  // The new window has a new handle, so {window} in later commands names it; the reply log and its
  // notices carry over unchanged.
  window_.Destroy();
  if (const tools::Outcome<> created = window_.Create(); !created) {
    PrintLine(err_, "player_simulator: cannot make a new player window: " + created.Message());
    return kExitSetupFailed;
  }
  return kExitOk;
}

}  // namespace qrvl::simulator

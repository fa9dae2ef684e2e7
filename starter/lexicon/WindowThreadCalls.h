// Calls handed from any thread to a window's thread: the loopback web
// server's threads serve each request by running the lexicon service's call on
// the lexicon window's thread, where the classic WM_COPYDATA requests are
// served too. So the two transports take turns and the report is never
// changed by two requests at once.
//
// Use (the web server's side):
//   lexicon::ServiceReply reply;
//   const CallResult r = lexiconWindow.RunOnWindowThread(
//       [&] { reply = service.Ask(text, lexicon::RequestOrigin::Web); }, std::chrono::seconds(10));
//   if (r != CallResult::Done) ... answer 503 ...
//
// The call is queued and the window is woken with a posted message that
// carries nothing (a stray message of that number from another program only
// runs what is queued). Posted messages are taken only by the window's message
// loops, not while it waits in a send: a web call never cuts into a classic
// reply being delivered, it runs when that reply is through.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qrvl::starter {

enum class [[nodiscard]] CallResult{
    Done,      // the call ran on the window's thread
    TimedOut,  // it did not start within the bound, and never will
    Closed,    // the window is gone or closing: it did not run
};

class WindowThreadCalls {
 public:
  // The window's procedure calls RunPending when it gets `message`.
  WindowThreadCalls(HWND window, UINT message);
  ~WindowThreadCalls();
  WindowThreadCalls(const WindowThreadCalls&) = delete;
  WindowThreadCalls& operator=(const WindowThreadCalls&) = delete;

  // From any thread: runs `call` on the window's thread and waits until it
  // has run. Called on the window's thread itself, it runs at once. A call
  // that has not started within `bound` is taken back (TimedOut); one that
  // has started is waited for to its end, since it may use the caller's data
  // (the service's own sends are bounded).
  CallResult Run(std::function<void()> call, std::chrono::milliseconds bound);

  // On the window's thread, for `message`: runs the calls queued so far.
  // Exceptions from a call are the call's own to catch: one that escapes is
  // counted as run and goes to the caller of RunPending.
  void RunPending();

  // On the window's thread, when the window is being destroyed: queued calls
  // and all later ones answer Closed.
  void Close();

 private:
  struct Job;

  HWND window_;
  UINT message_;
  DWORD threadId_;
  std::mutex mutex_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool closed_ = false;
};

}  // namespace qrvl::starter

// Turns on the lexicon service. The classic transport (WM_COPYDATA on the
// lexicon window's thread) and the web server's threads take the service one
// at a time, each on its own thread, so the report is never changed by two
// requests at once and a web call costs no hop to another thread.
//
// The window's thread takes its turn without a bound: a nested request, sent
// by a player while it handles our reply, is served on the same thread inside
// that reply and takes the turn again. Another thread takes it with a bound
// and runs its call while holding it:
//   lexicon::ServiceReply reply;
//   const CallResult r = turn.Run([&] { reply = service.Ask(text, lexicon::RequestOrigin::Web); }, 8s);
//   if (r != CallResult::Done) ... answer 503 ...
// A call run this way must not wait for the window's thread, which may be
// waiting for the turn: what it has for the window is posted.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace qrvl::starter {

enum class [[nodiscard]] CallResult{
    Done,      // the call ran, holding the turn
    TimedOut,  // the turn was not free within the bound: the call did not run
    Closed,    // the window is gone or going: the call did not run
};

class ServiceTurn {
 public:
  ServiceTurn() = default;
  ServiceTurn(const ServiceTurn&) = delete;
  ServiceTurn& operator=(const ServiceTurn&) = delete;

  // The window's thread: waits for the turn, for as long as the call that
  // holds it takes (every call is bounded). Held again by the same thread, it
  // is taken at once.
  [[nodiscard]] std::unique_lock<std::recursive_timed_mutex> Take();
  // Any thread: runs `call` while holding the turn. Exceptions from the call
  // go to the caller, with the turn given back.
  CallResult Run(const std::function<void()>& call, std::chrono::milliseconds bound);
  // The window is going: waits for the turn, and every later Run answers Closed.
  void Close();

 private:
  std::recursive_timed_mutex mutex_;
  bool closed_ = false;  // under mutex_
};

}  // namespace qrvl::starter

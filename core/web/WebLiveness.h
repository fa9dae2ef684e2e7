// Whether the web page still counts as the player's open window, for the
// closing question: it made a request within the last kLivenessSeconds, or it
// holds the event stream open. Times are steady-clock milliseconds given by
// the caller. Safe to use from the server's threads at once.
#pragma once

#include <cstdint>
#include <mutex>

namespace qrvl::web {

class WebLiveness {
 public:
  void RequestSeen(int64_t nowMs);
  void StreamOpened(int64_t nowMs);
  void StreamClosed(int64_t nowMs);
  bool IsAlive(int64_t nowMs) const;

 private:
  mutable std::mutex mutex_;
  bool seen_ = false;
  int64_t lastMs_ = 0;
  int openStreams_ = 0;
};

}  // namespace qrvl::web

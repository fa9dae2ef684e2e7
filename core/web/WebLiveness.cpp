#include "web/WebLiveness.h"

#include "web/WebLimits.h"

namespace qrvl::web {

void WebLiveness::RequestSeen(int64_t nowMs) {
  std::lock_guard lock(mutex_);
  seen_ = true;
  lastMs_ = nowMs;
}

void WebLiveness::StreamOpened(int64_t nowMs) {
  std::lock_guard lock(mutex_);
  ++openStreams_;
  seen_ = true;
  lastMs_ = nowMs;
}

void WebLiveness::StreamClosed(int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (openStreams_ > 0) --openStreams_;
  // The seconds of grace count from the stream's end, as from a request.
  lastMs_ = nowMs;
}

bool WebLiveness::IsAlive(int64_t nowMs) const {
  std::lock_guard lock(mutex_);
  if (openStreams_ > 0) return true;
  return seen_ && nowMs - lastMs_ <= static_cast<int64_t>(kLivenessSeconds) * 1000;
}

}  // namespace qrvl::web

/*
 * Serialises use of the lexicon service behind one recursive timed mutex.
 */
#include "ServiceTurn.h"

namespace qrvl::starter {

std::unique_lock<std::recursive_timed_mutex> ServiceTurn::Take() { return std::unique_lock(mutex_); }

CallResult ServiceTurn::Run(const std::function<void()>& call, std::chrono::milliseconds bound) {
  std::unique_lock turn(mutex_, std::defer_lock);
  if (!turn.try_lock_for(bound)) return CallResult::TimedOut;
  // Checked under the lock, so a Close that has finished is always seen.
  if (closed_) return CallResult::Closed;
  call();
  return CallResult::Done;
}

void ServiceTurn::Close() {
  const std::lock_guard turn(mutex_);
  closed_ = true;
}

}  // namespace qrvl::starter

#include "web/HandOffTokens.h"

#include "web/WebGate.h"

namespace qrvl::web {

std::optional<std::string> HandOffTokens::Add(std::string token) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(token));
  if (pending_.size() <= kMaxPendingHandOffs) return std::nullopt;
  std::string oldest = std::move(pending_.front());
  pending_.pop_front();
  return oldest;
}

bool HandOffTokens::Redeem(std::string_view token) {
  if (!IsWellFormedToken(token)) return false;
  std::lock_guard lock(mutex_);
  // Every pending token is compared, each in constant time, so the time taken
  // says nothing about how close a guess came.
  auto found = pending_.end();
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (TokensEqual(*it, token)) found = it;
  }
  if (found == pending_.end()) return false;
  pending_.erase(found);
  return true;
}

}  // namespace qrvl::web

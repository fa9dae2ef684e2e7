// The one-time tokens that carry a browser into the session: the starter
// writes each into a redirect file, the sign-in takes it once. A token not
// used stays good until a newer one pushes it out, so a learner who opens
// the menu item twice before the browser comes up is let in by either.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qrvl::web {

inline constexpr size_t kMaxPendingHandOffs = 8;

class HandOffTokens {
 public:
  // Takes a new token; the oldest one pushed out by it, if any, which no
  // longer signs in (its redirect file can go).
  [[nodiscard]] std::optional<std::string> Add(std::string token);
  // True once for a token that was added: it is gone afterwards.
  [[nodiscard]] bool Redeem(std::string_view token);

 private:
  std::mutex mutex_;
  std::deque<std::string> pending_;
};

}  // namespace qrvl::web

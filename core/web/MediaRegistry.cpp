/*
 * Keeps a mutex-guarded deque of name and path pairs, oldest at the front; lookups scan it in
 * order. Add keeps names unique, so a later path with the same name takes over that name's
 * address.
 */
#include "web/MediaRegistry.h"

#include "web/WebRoute.h"
#include "web/WebText.h"

namespace qrvl::web {

std::string MediaRegistry::Add(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // A path ending in a separator yields an empty name: nothing is stored and the address is empty.
  if (name.empty()) return {};
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->Name == name) {
      entries_.erase(it);
      break;
    }
  }
  entries_.push_back(Entry{name, path});
  // The erase above keeps names unique, so the deque is at most one past kMaxMedia here and a
  // single pop restores the bound.
  if (entries_.size() > kMaxMedia) entries_.pop_front();
  return std::string(kMediaPrefix) + PercentEncodePath(name);
}

std::string MediaRegistry::PathOf(std::string_view address) const {
  // The prefix is optional, so a bare name resolves too.
  if (address.substr(0, kMediaPrefix.size()) == kMediaPrefix) address.remove_prefix(kMediaPrefix.size());
  std::string name;
  if (!PercentDecode(address, name) || name.empty()) return {};
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_) {
    if (e.Name == name) return e.Path;
  }
  return {};
}

std::string MediaRegistry::AddressOf(std::string_view path) const {
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_) {
    if (e.Path == path) return std::string(kMediaPrefix) + PercentEncodePath(e.Name);
  }
  return {};
}

}  // namespace qrvl::web

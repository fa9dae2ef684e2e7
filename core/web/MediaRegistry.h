// The media files that "M" answers made in this run, under the addresses the
// page gets instead of their paths (/media/NAME, NAME the file's own name).
// Only these files are served as media, and "3" takes only these addresses.
// Bounded: beyond kMaxMedia the oldest is forgotten (its file is the
// starter's temporary file, deleted as before).
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace qrvl::web {

class MediaRegistry {
 public:
  static constexpr size_t kMaxMedia = 4096;

  // The address for `path` (a full path whose last part, after "/" or "\",
  // is the name). Empty when the path has no usable name.
  std::string Add(const std::string& path);
  // The path behind an address ("/media/NAME", percent-encoded as issued), or
  // behind a bare name; empty when this run made no such media.
  std::string PathOf(std::string_view address) const;
  // The address of a path given before, empty when none.
  std::string AddressOf(std::string_view path) const;

 private:
  struct Entry {
    std::string Name;
    std::string Path;
  };
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace qrvl::web

/*
 * Serves disc paths from a folder, matching each backslash-separated part first exactly and then
 * without regard to ASCII case, so names behave as on a case-insensitive disc. Reads load a whole
 * regular file into memory and report anything else as missing or unreadable.
 */
#include "FolderDiscFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace fs = std::filesystem;

namespace {

// No course file comes near this; a larger one is not read into memory.
constexpr uintmax_t kLargestFile = uintmax_t{1} << 30;

// When several entries match only by case, the first one the directory iteration yields is taken;
// a listing error ends the search with nothing.
std::optional<fs::path> FindPart(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  const fs::path exact = folder / part;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (text::EqualsIgnoreAsciiCase(it->path().filename().string(), part)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

bool FolderDiscFiles::CanRead(std::string& why) const {
  std::error_code ec;
  if (!fs::is_directory(root_, ec)) {
    why = fs::exists(root_, ec) ? "it is not a folder" : "there is no such folder";
    return false;
  }
  fs::directory_iterator it(root_, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  return true;
}

// Empty parts are skipped, so "\UI\texts\UI.txt" walks UI, texts and UI.txt from the root, and an
// empty path resolves to the root itself.
std::optional<fs::path> FolderDiscFiles::Resolve(const std::string& path) const {
  fs::path current = root_;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const std::optional<fs::path> found = FindPart(current, part);
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

bool FolderDiscFiles::FileExists(const std::string& path) {
  const std::optional<fs::path> p = Resolve(path);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

ReadResult FolderDiscFiles::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const std::optional<fs::path> p = Resolve(path);
  std::error_code ec;
  if (!p || !fs::is_regular_file(*p, ec)) return ReadResult::Missing;
  const uintmax_t size = fs::file_size(*p, ec);
  // Files above 1 GiB are refused as unreadable before any buffer is allocated.
  if (ec || size > kLargestFile) return ReadResult::Unreadable;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return ReadResult::Unreadable;
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read leaves the buffer empty, as every other failure does.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    bytes.clear();
    return ReadResult::Unreadable;
  }
  return ReadResult::Ok;
}

}  // namespace qrvl::discvalidator

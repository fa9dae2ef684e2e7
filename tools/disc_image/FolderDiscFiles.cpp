/*
 * Gives the disc checks the files of a folder on this system. Backslash content paths are resolved
 * part by part from root_. Each part is taken as written when it exists, and otherwise by an
 * ASCII-case-blind scan of its folder. CanRead checks the root itself. Resolve is shared by
 * RegularFile, which backs FileExists and both readers, and by Examine, which also tells a missing
 * path from one blocked by an unreadable folder. Read loads a whole file of at most 1 GiB, while
 * ReadPieces streams any size in 64 KiB pieces. The only state is root_.
 */
#include "FolderDiscFiles.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace fs = std::filesystem;

namespace {

// No course file comes near this; a larger one is not read into memory.
constexpr uintmax_t kLargestFile = uintmax_t{1} << 30;
// What ReadPieces holds at a time.
constexpr size_t kPiece = size_t{1} << 16;

// The entry of `folder` named `part`, as written or in another letter case.
// `ec` is set when the folder cannot be looked into.
std::optional<fs::path> FindPart(const fs::path& folder, const std::string& part, std::error_code& ec) {
  ec.clear();
  const fs::path exact = folder / part;
  // symlink_status does not follow links, so a broken link still counts as present, and an exact
  // name wins over any case variant.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  // Errors other than "not found", such as the folder being a file (not_a_directory), are returned
  // with ec set so Resolve can explain them.
  if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
  ec.clear();
  // The first entry that matches regardless of case is returned. If two names differ only in case,
  // which one is found depends on the order of the listing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (text::EqualsIgnoreAsciiCase(it->path().filename().string(), part)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

tools::Outcome<> FolderDiscFiles::CanRead() const {
  std::error_code ec;
  const fs::file_status st = fs::status(root_, ec);
  // Checked before ec, because status also sets ec when nothing is there.
  if (st.type() == fs::file_type::not_found) return tools::Fail("there is no such folder");
  // A link that loops, a folder on the way that cannot be read.
  if (ec) return tools::Fail(ec.message());
  if (st.type() != fs::file_type::directory) return tools::Fail("it is not a folder");
  // Opening an iterator proves that the folder's content can actually be listed, not just seen.
  fs::directory_iterator it(root_, ec);
  if (ec) return tools::Fail(ec.message());
  return tools::Done();
}

std::optional<fs::path> FolderDiscFiles::Resolve(const std::string& path, std::string& blocked) const {
  blocked.clear();
  fs::path current = root_;
  std::string walked;  // the content path up to `current`, as the starter writes it
  size_t start = 0;
  while (start <= path.size()) {
    // find returns npos for the last part; the min clamps it to the path's end, and the <= in the
    // loop lets that last part be taken.
    const size_t end = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::error_code ec;
    const std::optional<fs::path> found = FindPart(current, part, ec);
    if (ec) {
      const std::string folder = walked.empty() ? std::string("\\") : walked;
      blocked = ec == std::errc::not_a_directory ? folder + " is no folder"
                                                 : "the folder " + folder + " cannot be read: " + ec.message();
      return std::nullopt;
    }
    // Not found with no error leaves blocked empty, which Examine reports as Missing rather than
    // Unreachable.
    if (!found) return std::nullopt;
    current = *found;
    walked += "\\" + part;
  }
  return current;
}

std::optional<fs::path> FolderDiscFiles::RegularFile(const std::string& path) const {
  std::string blocked;
  const std::optional<fs::path> p = Resolve(path, blocked);
  std::error_code ec;
  // is_regular_file follows links, so a link to a file counts as that file; any error counts as no
  // file.
  if (!p || !fs::is_regular_file(*p, ec)) return std::nullopt;
  return p;
}

bool FolderDiscFiles::FileExists(const std::string& path) { return RegularFile(path).has_value(); }

PathState FolderDiscFiles::Examine(const std::string& path) {
  std::string blocked;
  const std::optional<fs::path> p = Resolve(path, blocked);
  if (!p) return PathState{blocked.empty() ? PathState::Missing : PathState::Unreachable, blocked};
  std::error_code ec;
  // status follows links here too, so a link to a folder reads as Folder.
  const fs::file_status st = fs::status(*p, ec);
  switch (st.type()) {
    case fs::file_type::regular: return PathState{PathState::File, ""};
    case fs::file_type::directory: return PathState{PathState::Folder, ""};
    case fs::file_type::not_found:
      // A link that leads nowhere is missing; one that loops cannot be followed.
      if (!ec || ec == std::errc::no_such_file_or_directory) return PathState{PathState::Missing, ""};
      return PathState{PathState::Unreachable, path + ": " + ec.message()};
    case fs::file_type::none:
    case fs::file_type::unknown: return PathState{PathState::Unreachable, path + ": " + ec.message()};
    // Pipes, sockets, devices and other such entries land here.
    default: return PathState{PathState::NotAFile, ""};
  }
}

ReadResult FolderDiscFiles::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const std::optional<fs::path> p = RegularFile(path);
  if (!p) return ReadResult::Missing;
  std::error_code ec;
  const uintmax_t size = fs::file_size(*p, ec);
  // The size is checked before anything is allocated; a file over 1 GiB is Unreadable, not
  // Missing.
  if (ec || size > kLargestFile) return ReadResult::Unreadable;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return ReadResult::Unreadable;
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read, such as a file shrinking while it is read, leaves no partial bytes behind.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    bytes.clear();
    return ReadResult::Unreadable;
  }
  return ReadResult::Ok;
}

// Has no size limit. For example, a 100000-byte file arrives as pieces of 65536 and 34464 bytes.
// The loop ends on the read that fails, and that read's partial piece has already been delivered.
ReadResult FolderDiscFiles::ReadPieces(const std::string& path,
                                       const std::function<void(std::span<const uint8_t>)>& piece) {
  const std::optional<fs::path> p = RegularFile(path);
  if (!p) return ReadResult::Missing;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return ReadResult::Unreadable;
  std::vector<char> buffer(kPiece);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<size_t>(in.gcount());
    if (n > 0) piece(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.data()), n));
  }
  // Only reaching end-of-file counts as a complete read; any other stop is an error.
  return in.eof() ? ReadResult::Ok : ReadResult::Unreadable;
}

}  // namespace qrvl::discvalidator

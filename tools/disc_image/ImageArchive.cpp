/*
 * Reads an ISO image's files through libarchive, which gives entries only in one forward pass.
 * ImageArchive owns one libarchive handle: Open sets it up for ISO 9660 without Rock Ridge, Next
 * gives entries up to an entry budget, and ReadData reads the current entry under a byte cap.
 * ImageDiscFiles must have List called first, since Find, Examine and the readers look up the
 * entries List stored, keyed by upper-cased path. Each uncached read reopens the image and walks
 * it to the wanted entry. Small files are cached so that repeated checks avoid another pass.
 * EntryPath turns libarchive's names into backslash content paths.
 */
#include "ImageArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>

#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

// What a pass reads at a time; libarchive's own blocks are of this order.
constexpr size_t kBlock = size_t{1} << 16;
// No course file comes near this; a larger one is not read into memory.
constexpr uint64_t kLargestFile = uint64_t{1} << 30;
// Small files the checks read more than once are kept, up to this much.
constexpr uint64_t kCachedFile = uint64_t{1} << 20;
// The cache's budget across all files; once it is spent, later files are reread on each request.
constexpr uint64_t kCacheTotal = uint64_t{16} << 20;

// Only ASCII letters are upper-cased, so lookups ignore ASCII case as Windows does, while other
// bytes must match exactly.
std::string Key(const std::string& path) { return text::UpperAscii(path); }

}  // namespace

// The surveyed counts plus a margin of 16.
uint64_t MostEntries(const ImageSurvey& survey) { return survey.Files + survey.Folders + 16; }

tools::Outcome<ImageArchive> ImageArchive::Open(const ImageSource& source, uint64_t mostEntries) {
  ::archive* a = archive_read_new();
  if (a == nullptr) return tools::Fail("out of memory");
  // Constructed right after allocation so the destructor frees the handle on every failing return
  // below.
  ImageArchive opened(a, mostEntries);  // frees it on every way out
  archive_read_support_format_iso9660(a);
  // Windows reads the Joliet names and knows nothing of Rock Ridge.
  if (archive_read_set_options(a, "iso9660:!rockridge") != ARCHIVE_OK)
    return tools::Fail(opened.LastError("libarchive takes no iso9660 options"));
  // An empty Path means the image is read from Memory instead of from a file.
  const int r = source.Path.empty() ? archive_read_open_memory(a, source.Memory.data(), source.Memory.size())
                                    : archive_read_open_filename(a, source.Path.c_str(), kBlock);
  if (r != ARCHIVE_OK) return tools::Fail(opened.LastError("libarchive cannot open it"));
  return opened;
}

ImageArchive::ImageArchive(ImageArchive&& other) noexcept
    : a_(other.a_), left_(other.left_), state_(std::move(other.state_)) {
  // Nulling the source's handle means only one object ever frees it.
  other.a_ = nullptr;
}

ImageArchive::~ImageArchive() {
  if (a_ != nullptr) archive_read_free(a_);
}

std::string ImageArchive::LastError(const char* otherwise) const {
  const char* error = archive_error_string(a_);
  return error != nullptr ? error : otherwise;
}

// Once state_ has failed, Next keeps returning false. The countdown also spends one unit on the
// call that reaches the end, so the budget must exceed the entry count. With a budget of 3 and
// three entries, the fourth call fails instead of returning EOF.
bool ImageArchive::Next(ImageEntry& entry) {
  if (!state_) return false;
  if (left_-- == 0) {
    state_ = tools::Fail("it gives more entries than the image's folders hold");
    return false;
  }
  archive_entry* e = nullptr;
  const int r = archive_read_next_header(a_, &e);
  if (r == ARCHIVE_EOF) return false;
  // ARCHIVE_WARN is still accepted; only worse codes fail.
  if (r < ARCHIVE_WARN) {
    state_ = tools::Fail(LastError("libarchive cannot read an entry"));
    return false;
  }
  const char* name = archive_entry_pathname_utf8(e);
  // Falls back to the name in the locale's character set when no UTF-8 form is given.
  if (name == nullptr) name = archive_entry_pathname(e);
  entry.Path = name != nullptr ? EntryPath(name) : "";
  const la_int64_t size = archive_entry_size(e);
  // A negative or unknown size is taken as 0.
  entry.Size = size > 0 ? static_cast<uint64_t>(size) : 0;
  entry.Folder = archive_entry_filetype(e) == AE_IFDIR;
  entry.File = archive_entry_filetype(e) == AE_IFREG;
  return true;
}

// The total is checked after each block, so a cap of 100 fails on the first 65536-byte block
// rather than reading further. A reader that returns false also ends the read as a failure.
tools::Outcome<> ImageArchive::ReadData(uint64_t most, const std::function<bool(std::span<const uint8_t>)>& piece) {
  std::array<uint8_t, kBlock> buffer;
  uint64_t total = 0;
  while (true) {
    const la_ssize_t n = archive_read_data(a_, buffer.data(), buffer.size());
    if (n == 0) return tools::Done();
    if (n < 0) return tools::Fail(LastError("libarchive cannot read its data"));
    total += static_cast<uint64_t>(n);
    if (total > most) return tools::Fail("it holds more than " + std::to_string(most) + " bytes");
    if (!piece(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n))))
      return tools::Fail("its reader stopped");
  }
}

// For example, "a/./b//c" becomes "\\a\\b\\c", and "" or "." becomes "\\". Any ".." part gives "",
// which List and Pass skip.
std::string EntryPath(std::string_view name) {
  std::string path;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return "";
    path += '\\';
    path += part;
  }
  return path.empty() ? "\\" : path;
}

tools::Outcome<> ImageDiscFiles::List() {
  tools::Outcome<ImageArchive> archive = ImageArchive::Open(source_, most_);
  ++passes_;
  if (!archive) return archive.Failure();
  ImageEntry entry;
  while (archive->Next(entry)) {
    if (entry.Path.empty() || entry.Path == "\\") continue;
    // The first entry with a given key is kept; later entries whose names differ only in case do
    // not replace it.
    if (byKey_.emplace(Key(entry.Path), entries_.size()).second) entries_.push_back(entry);
    if (entry.File) paths_.push_back(entry.Path);
  }
  if (const tools::Outcome<> end = archive->Ended(); !end) return end;
  // Sorted so that Paths comes out in the same order every time.
  std::sort(paths_.begin(), paths_.end());
  return tools::Done();
}

const ImageEntry* ImageDiscFiles::Find(const std::string& path) const {
  const auto it = byKey_.find(Key(path));
  return it == byKey_.end() ? nullptr : &entries_[it->second];
}

bool ImageDiscFiles::FileExists(const std::string& path) {
  const ImageEntry* e = Find(path);
  return e != nullptr && e->File;
}

PathState ImageDiscFiles::Examine(const std::string& path) {
  const ImageEntry* e = Find(path);
  if (e == nullptr) {
    // A folder that only the paths of its files name.
    const std::string prefix = Key(path) + "\\";
    const auto it = byKey_.lower_bound(prefix);
    const bool folder = it != byKey_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
    return PathState{folder ? PathState::Folder : PathState::Missing, ""};
  }
  if (e->Folder) return PathState{PathState::Folder, ""};
  return PathState{e->File ? PathState::File : PathState::NotAFile, ""};
}

// Matches on the key, so the first entry that matches regardless of case is read. The data is
// capped at the size the listing declared, so an entry that yields more fails.
ReadResult ImageDiscFiles::Pass(const std::string& path, uint64_t most,
                                const std::function<void(std::span<const uint8_t>)>& piece) {
  const ImageEntry* wanted = Find(path);
  if (wanted == nullptr || !wanted->File) return ReadResult::Missing;
  tools::Outcome<ImageArchive> archive = ImageArchive::Open(source_, most_);
  ++passes_;
  if (!archive) return ReadResult::Unreadable;
  ImageEntry entry;
  while (archive->Next(entry)) {
    if (entry.Path.empty() || Key(entry.Path) != Key(wanted->Path)) continue;
    const tools::Outcome<> read = archive->ReadData(most, [&](std::span<const uint8_t> bytes) {
      piece(bytes);
      return true;
    });
    return read ? ReadResult::Ok : ReadResult::Unreadable;
  }
  return ReadResult::Unreadable;  // listed before, not found now: the reader failed
}

ReadResult ImageDiscFiles::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const ImageEntry* e = Find(path);
  if (e == nullptr || !e->File) return ReadResult::Missing;
  // A cached copy is served without opening the image again.
  if (const auto hit = cache_.find(Key(path)); hit != cache_.end()) {
    bytes = hit->second;
    return ReadResult::Ok;
  }
  // Anything over 1 GiB is refused before any memory is reserved.
  if (e->Size > kLargestFile) return ReadResult::Unreadable;
  bytes.reserve(static_cast<size_t>(e->Size));
  const ReadResult r = Pass(
      path, e->Size, [&](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
  if (r != ReadResult::Ok) {
    bytes.clear();
    return r;
  }
  // Only files of at most 1 MiB are cached, and only while the 16 MiB total allows.
  if (bytes.size() <= kCachedFile && cached_ + bytes.size() <= kCacheTotal) {
    cached_ += bytes.size();
    cache_.emplace(Key(path), bytes);
  }
  return r;
}

ReadResult ImageDiscFiles::ReadPieces(const std::string& path,
                                      const std::function<void(std::span<const uint8_t>)>& piece) {
  const ImageEntry* e = Find(path);
  if (e == nullptr || !e->File) return ReadResult::Missing;
  if (const auto hit = cache_.find(Key(path)); hit != cache_.end()) {
    // A cached file is handed over as a single piece; a streamed file is never added to the cache.
    piece(hit->second);
    return ReadResult::Ok;
  }
  return Pass(path, e->Size, piece);
}

}  // namespace qrvl::discvalidator

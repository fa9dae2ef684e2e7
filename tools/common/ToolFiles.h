// Files in the command-line tools, which run on Linux and on Windows from the
// same sources and so use the C library's files, with the path rules of the
// system they run on.
//
// The tools read what a publisher or a learner hands them and write into
// folders that hold the user's own files, so: input is read only from
// regular files and only up to a limit (a device or a pipe is never read),
// and output goes through a temporary file that nothing else has, then takes
// its name in one step, never through a link and never over a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qrvl::tools {

// The file's bytes appended to a cleared container of bytes or chars. False
// when the file cannot be opened or a read fails.
template <typename Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

enum class ReadFailure {
  None,
  Missing,     // nothing of that name
  NotAFile,    // a folder, a device, a pipe or a socket: not read
  TooLarge,    // larger than the limit: not read
  Unreadable,  // it cannot be opened or a read fails
};

// Reads a regular file of at most `limit` bytes. Anything else is refused
// before a byte is read (a pipe is never waited on), and so is a larger file;
// `why` then says what stands there ("is a folder", "is 5000000 bytes, more
// than the 4096 read here", the system's message).
ReadFailure ReadRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, std::string& why);

// What stands at a path, found without opening it; a symbolic link is not
// followed.
enum class PathKind { Missing, File, Folder, Link, Other, Unknown };
struct PathState {
  PathKind Kind = PathKind::Unknown;
  std::string Why;  // Unknown: the system's reason
};
PathState Examine(const std::string& path);

// True when something (a file, a folder, a link, a device) has this name, or
// when that cannot be told: never opens it.
bool FileExists(const std::string& path);

// "is a folder", "is a symbolic link", "is a device, pipe or socket",
// "cannot be examined: <reason>"; empty for a missing path or a file.
std::string DescribeNonFile(const PathState& state);

// A file written beside its target under a name nothing else has:
// "<target>.part", or "<target>.<n>.part" when that is taken. It is created
// exclusively, so no existing file and no symbolic link of that name is ever
// written through. Commit gives it the target's name; dropped without
// Commit, it is removed.
class PartFile {
 public:
  static std::unique_ptr<PartFile> Create(const std::string& target, std::string& why);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool Write(std::span<const uint8_t> bytes);
  // Flushes and closes it; false when a write failed or the data did not
  // reach the file.
  bool Close(std::string& why);
  // Close, then the target's name: over a file or a link of that name when
  // `replace`, never over a folder or anything else; otherwise only when
  // nothing has that name. The file is removed when this fails.
  bool Commit(bool replace, std::string& why);

  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }

 private:
  PartFile(std::string target, std::string path, std::FILE* file);
  void Fail(int error);
  void Remove();

  std::string target_;
  std::string path_;
  std::FILE* file_;
  bool failed_ = false;
  int error_ = 0;
  bool committed_ = false;
};

// Moves `from` onto `to` in one step: with `replace` over a file or a link,
// never over a folder or anything else; otherwise only where nothing is.
bool MoveOnto(const std::string& from, const std::string& to, bool replace, std::string& why);

// Writes `bytes` as `path` through a PartFile, so a failed write leaves no
// half file under the name (and an earlier file of that name stays whole). An
// existing file is replaced only when `replace`, a folder never.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool replace);

// Files that belong together (a table and its memo file): each is written
// whole through a PartFile, and only when all are complete do they take
// their names, one after the other; the earlier files stay under backup
// names until the last is in place and are put back when one move fails. So
// the set is replaced entirely or not at all. Folders and other things that
// are no file are refused before anything is written.
struct FileToWrite {
  std::string Path;
  std::span<const uint8_t> Bytes;
};
bool ReplaceFilesTogether(const std::vector<FileToWrite>& files, std::string& why);

// '/' everywhere; on Windows '\' as well.
bool IsPathSeparator(char c);

// `name` inside `folder`, with the system's separator where one is needed. On
// Windows "C:" stays drive-relative ("C:name").
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace qrvl::tools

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

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Outcome.h"

namespace qrvl::tools {

// Closes a C library file when it goes out of scope.
struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, CloseFile>;

// The file's bytes as a container of bytes or chars; the failure is
// "cannot read <path>: <the system's reason>".
template <typename Bytes>
Outcome<Bytes> ReadWholeFile(const std::string& path) {
  const auto failed = [&path] { return Fail("cannot read " + path + ": " + std::strerror(errno)); };
  const UniqueFile f(std::fopen(path.c_str(), "rb"));
  if (!f) return failed();
  Bytes bytes;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  if (std::ferror(f.get()) != 0) return failed();
  return bytes;
}

// Reads a regular file of at most `limit` bytes. Anything else is refused
// before a byte is read (a pipe is never waited on), and so is a larger file.
// The failure says why, worded to follow the file's name: "there is no such
// file", the system's message when it cannot be opened or read, and for a
// refused one "it is a folder", "it is larger than the 4096 bytes read here".
Outcome<std::vector<uint8_t>> ReadRegularFile(const std::string& path, uint64_t limit);

// ReadRegularFile for a file the user named, whose failure is the whole line
// a tool shows: "cannot read <path>", and when the file was refused for what
// it is rather than missing or unreadable, ": it is a folder" and the like.
Outcome<std::vector<uint8_t>> ReadInputFile(const std::string& path, uint64_t limit);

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
  // The failure: "cannot create <path>: <reason>", or that no free name was found.
  static Outcome<std::unique_ptr<PartFile>> Create(const std::string& target);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool Write(std::span<const uint8_t> bytes);
  // Flushes and closes it; fails with "cannot write <path>: <reason>" when a
  // write failed or the data did not reach the file.
  Outcome<> Close();
  // Close, then the target's name: over a file or a link of that name when
  // `replace`, never over a folder or anything else; otherwise only when
  // nothing has that name ("<target> exists"). The file is removed when this
  // fails.
  Outcome<> Commit(bool replace);

  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }

 private:
  PartFile(std::string target, std::string path, std::FILE* file);
  void NoteFailure(int error);
  void Remove();

  std::string target_;
  std::string path_;
  std::FILE* file_;
  bool failed_ = false;
  int error_ = 0;
  bool committed_ = false;
};

// Moves `from` onto `to` in one step: with `replace` over a file or a link,
// never over a folder or anything else; otherwise only where nothing is. The
// failure says what is in the way, to follow `to`'s name: "exists", "is a
// folder", "cannot be written: <reason>".
Outcome<> MoveOnto(const std::string& from, const std::string& to, bool replace);

// Writes `bytes` as `path` through a PartFile, so a failed write leaves no
// half file under the name (and an earlier file of that name stays whole). An
// existing file is replaced only when `replace` ("<path> exists" otherwise), a
// folder never.
Outcome<> WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool replace);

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
Outcome<> ReplaceFilesTogether(const std::vector<FileToWrite>& files);

// '/' everywhere; on Windows '\' as well.
bool IsPathSeparator(char c);

// `name` inside `folder`, with the system's separator where one is needed. On
// Windows "C:" stays drive-relative ("C:name").
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace qrvl::tools

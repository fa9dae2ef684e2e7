#include "ToolFiles.h"

#include <cerrno>
#include <cstring>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ByteSize.h"

namespace qrvl::tools {

namespace {

// Enough for every user's own "<name>.part" files and then some; past this a
// folder is taken to be hostile, not busy.
constexpr int kMaxTemporaryNames = 1000;

std::string SystemMessage(int error) { return std::strerror(error); }

std::string NumberedName(const std::string& target, int n, const char* suffix) {
  return n == 0 ? target + suffix : target + "." + std::to_string(n) + suffix;
}

#ifdef _WIN32

uint64_t SizeOf(int fd) {
  struct _stati64 st {};
  return ::_fstati64(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

std::string WindowsMessage(DWORD error) {
  char* text = nullptr;
  const DWORD n =
      ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

int OpenForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }

bool IsDiskFile(int fd) { return ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == FILE_TYPE_DISK; }

int CreateExclusive(const std::string& path) {
  // CREATE_NEW underneath: fails for any existing name, links included.
  return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

Outcome<> Rename(const std::string& from, const std::string& to, bool replace) {
  if (::MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return Done();
  return Fail(WindowsMessage(::GetLastError()));
}

// A second name for the same file where the system allows it.
bool Link(const std::string&, const std::string&) { return false; }

bool SyncToDisk(std::FILE* f) { return ::_commit(::_fileno(f)) == 0; }

std::FILE* StreamOf(int fd, const char* mode) { return ::_fdopen(fd, mode); }

void CloseDescriptor(int fd) { ::_close(fd); }

#else

int OpenForReading(const std::string& path) {
  // Not blocking: opening a pipe would otherwise wait for a writer.
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool IsDiskFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

int CreateExclusive(const std::string& path) {
  // O_EXCL with O_CREAT never follows a symbolic link: it fails on any name that exists.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

Outcome<> Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) == 0) return Done();
    return Fail(SystemMessage(errno));
  }
  // rename would replace silently; these refuse a name that exists in one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Done();
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Fail(SystemMessage(errno));
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Done();
  }
  return Fail(SystemMessage(errno));
}

bool Link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()) == 0; }

bool SyncToDisk(std::FILE* f) { return ::fsync(::fileno(f)) == 0; }

std::FILE* StreamOf(int fd, const char* mode) { return ::fdopen(fd, mode); }

void CloseDescriptor(int fd) { ::close(fd); }

#endif

// One read: the bytes, or why not. `Refused`: not read for what the file is
// (no regular file, too large), where the others were missing or unreadable.
struct Attempt {
  Outcome<std::vector<uint8_t>> Read;
  bool Refused = false;
};

Attempt Refuse(const std::string& what) { return {Fail("it " + what), true}; }
Attempt CannotRead(std::string why) { return {Fail(std::move(why)), false}; }
Attempt TooLarge(uint64_t limit) { return Refuse("is larger than the " + ByteCount(limit) + " read here"); }

Attempt ReadStream(std::FILE* f, uint64_t limit) {
  std::vector<uint8_t> bytes;
  // One byte more than allowed tells a file that is (or grew) too large.
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (n > limit - bytes.size()) return TooLarge(limit);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (std::ferror(f) != 0) return CannotRead(SystemMessage(errno));
  return {std::move(bytes)};
}

// The refusal of the file `fd` has open, before a byte of it is read; none
// when it may be read.
std::optional<Attempt> RefusalOf(int fd, uint64_t limit) {
  // A link that leads to a device or a pipe.
  if (!IsDiskFile(fd)) return Refuse("is a device, pipe or socket, not a file");
  if (SizeOf(fd) > limit) return TooLarge(limit);
  return std::nullopt;
}

// Reads what `fd` has open, and closes it.
Attempt ReadOpened(int fd, uint64_t limit) {
  if (std::optional<Attempt> refused = RefusalOf(fd, limit)) {
    CloseDescriptor(fd);
    return std::move(*refused);
  }
  const UniqueFile f(StreamOf(fd, "rb"));
  if (!f) {
    const int error = errno;
    CloseDescriptor(fd);
    return CannotRead(SystemMessage(error));
  }
  return ReadStream(f.get(), limit);
}

Attempt ReadUpTo(const std::string& path, uint64_t limit) {
  const PathState state = Examine(path);
  if (state.Kind == PathKind::Missing) return CannotRead("there is no such file");
  if (state.Kind == PathKind::Folder || state.Kind == PathKind::Other) return Refuse(DescribeNonFile(state));
  const int fd = OpenForReading(path);
  if (fd < 0) return CannotRead(SystemMessage(errno));
  return ReadOpened(fd, limit);
}

}  // namespace

Outcome<std::vector<uint8_t>> ReadRegularFile(const std::string& path, uint64_t limit) {
  return ReadUpTo(path, limit).Read;
}

Outcome<std::vector<uint8_t>> ReadInputFile(const std::string& path, uint64_t limit) {
  Attempt attempt = ReadUpTo(path, limit);
  if (attempt.Read) return std::move(attempt.Read);
  return Fail("cannot read " + path + (attempt.Refused ? ": " + attempt.Read.Message() : ""));
}

PathState Examine(const std::string& path) {
  PathState s;
#ifdef _WIN32
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    s.Kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Unknown;
    if (s.Kind == PathKind::Unknown) s.Why = WindowsMessage(error);
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    s.Kind = PathKind::Link;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    s.Kind = PathKind::Folder;
  } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
    s.Kind = PathKind::Other;
  } else {
    s.Kind = PathKind::File;
  }
#else
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    s.Kind = errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    if (s.Kind == PathKind::Unknown) s.Why = SystemMessage(errno);
  } else if (S_ISLNK(st.st_mode)) {
    s.Kind = PathKind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    s.Kind = PathKind::Folder;
  } else if (S_ISREG(st.st_mode)) {
    s.Kind = PathKind::File;
  } else {
    s.Kind = PathKind::Other;
  }
#endif
  return s;
}

bool FileExists(const std::string& path) { return Examine(path).Kind != PathKind::Missing; }

std::string DescribeNonFile(const PathState& state) {
  switch (state.Kind) {
    case PathKind::Missing:
    case PathKind::File: return "";
    case PathKind::Folder: return "is a folder";
    case PathKind::Link: return "is a symbolic link";
    case PathKind::Other: return "is a device, pipe or socket, not a file";
    case PathKind::Unknown: return "cannot be examined: " + state.Why;
  }
  return "";
}

PartFile::PartFile(std::string target, std::string path, std::FILE* file)
    : target_(std::move(target)), path_(std::move(path)), file_(file) {}

PartFile::~PartFile() {
  if (!committed_) Remove();
}

void PartFile::Remove() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::remove(path_.c_str());
}

Outcome<std::unique_ptr<PartFile>> PartFile::Create(const std::string& target) {
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    const std::string path = NumberedName(target, n, ".part");
    const int fd = CreateExclusive(path);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail("cannot create " + path + ": " + SystemMessage(errno));
    }
    std::FILE* f = StreamOf(fd, "wb");
    if (f == nullptr) {
      const std::string why = "cannot create " + path + ": " + SystemMessage(errno);
      CloseDescriptor(fd);
      std::remove(path.c_str());
      return Fail(why);
    }
    return std::unique_ptr<PartFile>(new PartFile(target, path, f));
  }
  return Fail("no free temporary name beside " + target + " (" + target + ".part and " +
              std::to_string(kMaxTemporaryNames - 1) + " numbered ones exist)");
}

bool PartFile::Write(std::span<const uint8_t> bytes) {
  if (file_ == nullptr || failed_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) NoteFailure(errno);
  return !failed_;
}

void PartFile::NoteFailure(int error) {
  failed_ = true;
  error_ = error;
}

Outcome<> PartFile::Close() {
  if (file_ != nullptr) {
    // On the disk before it takes the target's name: a crash then leaves the old file or the whole new one.
    if (!failed_ && (std::fflush(file_) != 0 || !SyncToDisk(file_))) NoteFailure(errno);
    if (std::fclose(file_) != 0 && !failed_) NoteFailure(errno);
    file_ = nullptr;
  }
  if (failed_) return Fail("cannot write " + path_ + ": " + SystemMessage(error_));
  return Done();
}

Outcome<> PartFile::Commit(bool replace) {
  Outcome<> done = Close();
  if (done) {
    if (const Outcome<> moved = MoveOnto(path_, target_, replace); !moved) done = Fail(target_ + " " + moved.Message());
  }
  if (!done) {
    Remove();
    return done;
  }
  committed_ = true;
  return Done();
}

Outcome<> MoveOnto(const std::string& from, const std::string& to, bool replace) {
  const PathState there = Examine(to);
  if (there.Kind == PathKind::Folder || there.Kind == PathKind::Other || there.Kind == PathKind::Unknown)
    return Fail(DescribeNonFile(there));
  if (!replace && there.Kind != PathKind::Missing) return Fail("exists");
  if (const Outcome<> renamed = Rename(from, to, replace); !renamed)
    return Fail("cannot be written: " + renamed.Message());
  return Done();
}

Outcome<> WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool replace) {
  if (!replace && FileExists(path)) return Fail(path + " exists");
  const Outcome<std::unique_ptr<PartFile>> part = PartFile::Create(path);
  if (!part) return part.Failure();
  // A failed write shows when the file is closed.
  (*part)->Write(bytes);
  return (*part)->Commit(replace);
}

namespace {

// Keeps the old content of `target` under a name beside it that nothing has
// yet, and gives that name.
Outcome<std::string> BackUp(const std::string& target) {
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    const std::string backup = NumberedName(target, n, ".old");
    if (Examine(backup).Kind != PathKind::Missing) continue;
    // A second name keeps the old file in place until the new one replaces
    // it in one step; without hard links it is moved aside.
    if (Link(target, backup)) return backup;
    const Outcome<> moved = MoveOnto(target, backup, false);
    if (moved) return backup;
    if (Examine(backup).Kind == PathKind::Missing)
      return Fail("cannot keep the old " + target + ": " + moved.Message());
  }
  return Fail("no free backup name beside " + target);
}

// Refuses, before anything is written, a target that is no file.
Outcome<> AllFiles(const std::vector<FileToWrite>& files) {
  for (const FileToWrite& f : files) {
    const PathState state = Examine(f.Path);
    if (state.Kind != PathKind::Missing && state.Kind != PathKind::File && state.Kind != PathKind::Link)
      return Fail(f.Path + " " + DescribeNonFile(state) + ": nothing was written");
  }
  return Done();
}

// Each file written whole and closed under its temporary name.
Outcome<std::vector<std::unique_ptr<PartFile>>> WriteParts(const std::vector<FileToWrite>& files) {
  std::vector<std::unique_ptr<PartFile>> parts;
  for (const FileToWrite& f : files) {
    Outcome<std::unique_ptr<PartFile>> part = PartFile::Create(f.Path);
    if (!part) return part.Failure();
    parts.push_back(std::move(part).Value());
    const bool written = parts.back()->Write(f.Bytes);
    if (const Outcome<> closed = parts.back()->Close(); !closed) return closed.Failure();
    if (!written) return Fail("cannot write " + parts.back()->Path());
  }
  return parts;
}

// The files that have taken their names, with where their old content is
// kept; put back as they were when a later one fails.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (!finished_) Undo();
  }

  // The part file takes its target's name, the old file kept under a backup name.
  Outcome<> Take(PartFile& part) {
    Taken t{part.Target(), ""};
    if (Examine(t.Target).Kind != PathKind::Missing) {
      Outcome<std::string> backup = BackUp(t.Target);
      if (!backup) return backup.Failure();
      t.Backup = std::move(backup).Value();
    }
    taken_.push_back(t);  // undone from here on, whether or not the move succeeds
    return part.Commit(true);
  }

  // All in place: the old contents go.
  void Finish() {
    for (const Taken& t : taken_) {
      if (!t.Backup.empty()) std::remove(t.Backup.c_str());
    }
    finished_ = true;
  }

 private:
  struct Taken {
    std::string Target;
    std::string Backup;  // none when there was no old file
  };

  void Undo() {
    for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) {
      std::remove(it->Target.c_str());
      if (!it->Backup.empty()) (void)MoveOnto(it->Backup, it->Target, true);
    }
  }

  std::vector<Taken> taken_;
  bool finished_ = false;
};

}  // namespace

Outcome<> ReplaceFilesTogether(const std::vector<FileToWrite>& files) {
  if (const Outcome<> allFiles = AllFiles(files); !allFiles) return allFiles;
  Outcome<std::vector<std::unique_ptr<PartFile>>> parts = WriteParts(files);
  if (!parts) return parts.Failure();
  // All complete: now they take their names, the old files kept until the end.
  Replacement replacement;
  for (std::unique_ptr<PartFile>& part : *parts) {
    if (const Outcome<> taken = replacement.Take(*part); !taken) return taken;
  }
  replacement.Finish();
  return Done();
}

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsPathSeparator(folder.back())) return folder + name;
#ifdef _WIN32
  if (folder.back() == ':') return folder + name;
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

}  // namespace qrvl::tools

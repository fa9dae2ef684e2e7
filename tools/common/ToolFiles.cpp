#include "ToolFiles.h"

#include <cerrno>
#include <cstring>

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

bool Rename(const std::string& from, const std::string& to, bool replace, std::string& why) {
  if (::MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  why = WindowsMessage(::GetLastError());
  return false;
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

bool Rename(const std::string& from, const std::string& to, bool replace, std::string& why) {
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    why = SystemMessage(errno);
    return false;
  }
  // rename would replace silently; these refuse a name that exists in one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    why = SystemMessage(errno);
    return false;
  }
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  why = SystemMessage(errno);
  return false;
}

bool Link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()) == 0; }

bool SyncToDisk(std::FILE* f) { return ::fsync(::fileno(f)) == 0; }

std::FILE* StreamOf(int fd, const char* mode) { return ::fdopen(fd, mode); }

void CloseDescriptor(int fd) { ::close(fd); }

#endif

}  // namespace

ReadFailure ReadRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, std::string& why) {
  bytes.clear();
  why.clear();
  const PathState state = Examine(path);
  if (state.Kind == PathKind::Missing) {
    why = "there is no such file";
    return ReadFailure::Missing;
  }
  if (state.Kind == PathKind::Folder || state.Kind == PathKind::Other) {
    why = DescribeNonFile(state);
    return ReadFailure::NotAFile;
  }
  const int fd = OpenForReading(path);
  if (fd < 0) {
    why = SystemMessage(errno);
    return ReadFailure::Unreadable;
  }
  std::FILE* f = nullptr;
  ReadFailure result = ReadFailure::None;
  if (!IsDiskFile(fd)) {
    // A link that leads to a device or a pipe.
    why = "is a device, pipe or socket, not a file";
    result = ReadFailure::NotAFile;
  } else if (SizeOf(fd) > limit) {
    result = ReadFailure::TooLarge;
  } else if ((f = StreamOf(fd, "rb")) == nullptr) {
    why = SystemMessage(errno);
    result = ReadFailure::Unreadable;
  } else {
    // One byte more than allowed tells a file that is (or grew) too large.
    char buffer[65536];
    size_t n = 0;
    while (result == ReadFailure::None && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
      if (n > limit - bytes.size()) {
        result = ReadFailure::TooLarge;
      } else {
        bytes.insert(bytes.end(), buffer, buffer + n);
      }
    }
    if (result == ReadFailure::None && std::ferror(f) != 0) {
      why = SystemMessage(errno);
      result = ReadFailure::Unreadable;
    }
  }
  if (result == ReadFailure::TooLarge) why = "is larger than the " + ByteCount(limit) + " read here";
  if (f != nullptr) {
    std::fclose(f);
  } else {
    CloseDescriptor(fd);
  }
  if (result != ReadFailure::None) bytes.clear();
  return result;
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

std::unique_ptr<PartFile> PartFile::Create(const std::string& target, std::string& why) {
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    const std::string path = NumberedName(target, n, ".part");
    const int fd = CreateExclusive(path);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      why = "cannot create " + path + ": " + SystemMessage(errno);
      return nullptr;
    }
    std::FILE* f = StreamOf(fd, "wb");
    if (f == nullptr) {
      why = "cannot create " + path + ": " + SystemMessage(errno);
      CloseDescriptor(fd);
      std::remove(path.c_str());
      return nullptr;
    }
    return std::unique_ptr<PartFile>(new PartFile(target, path, f));
  }
  why = "no free temporary name beside " + target + " (" + target + ".part and " +
        std::to_string(kMaxTemporaryNames - 1) + " numbered ones exist)";
  return nullptr;
}

bool PartFile::Write(std::span<const uint8_t> bytes) {
  if (file_ == nullptr || failed_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno);
  return !failed_;
}

void PartFile::Fail(int error) {
  failed_ = true;
  error_ = error;
}

bool PartFile::Close(std::string& why) {
  if (file_ != nullptr) {
    // On the disk before it takes the target's name: a crash then leaves the old file or the whole new one.
    if (!failed_ && (std::fflush(file_) != 0 || !SyncToDisk(file_))) Fail(errno);
    if (std::fclose(file_) != 0 && !failed_) Fail(errno);
    file_ = nullptr;
  }
  if (failed_) why = "cannot write " + path_ + ": " + SystemMessage(error_);
  return !failed_;
}

bool PartFile::Commit(bool replace, std::string& why) {
  if (!Close(why)) {
    Remove();
    return false;
  }
  std::string reason;
  if (!MoveOnto(path_, target_, replace, reason)) {
    why = target_ + " " + reason;
    Remove();
    return false;
  }
  committed_ = true;
  return true;
}

bool MoveOnto(const std::string& from, const std::string& to, bool replace, std::string& why) {
  const PathState there = Examine(to);
  if (there.Kind == PathKind::Folder || there.Kind == PathKind::Other || there.Kind == PathKind::Unknown) {
    why = DescribeNonFile(there);
    return false;
  }
  if (!replace && there.Kind != PathKind::Missing) {
    why = "exists";
    return false;
  }
  std::string reason;
  if (!Rename(from, to, replace, reason)) {
    why = "cannot be written: " + reason;
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool replace) {
  std::string why;
  if (!replace && FileExists(path)) return false;
  const std::unique_ptr<PartFile> part = PartFile::Create(path, why);
  return part && part->Write(bytes) && part->Commit(replace, why);
}

namespace {

// A name beside `target` that nothing has yet, for keeping its old content.
bool BackUp(const std::string& target, std::string& backup, std::string& why) {
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    backup = NumberedName(target, n, ".old");
    if (Examine(backup).Kind != PathKind::Missing) continue;
    // A second name keeps the old file in place until the new one replaces
    // it in one step; without hard links it is moved aside.
    if (Link(target, backup)) return true;
    std::string reason;
    if (MoveOnto(target, backup, false, reason)) return true;
    if (Examine(backup).Kind == PathKind::Missing) {
      why = "cannot keep the old " + target + ": " + reason;
      return false;
    }
  }
  why = "no free backup name beside " + target;
  return false;
}

}  // namespace

bool ReplaceFilesTogether(const std::vector<FileToWrite>& files, std::string& why) {
  for (const FileToWrite& f : files) {
    const PathState state = Examine(f.Path);
    if (state.Kind != PathKind::Missing && state.Kind != PathKind::File && state.Kind != PathKind::Link) {
      why = f.Path + " " + DescribeNonFile(state) + ": nothing was written";
      return false;
    }
  }
  std::vector<std::unique_ptr<PartFile>> parts;
  for (const FileToWrite& f : files) {
    parts.push_back(PartFile::Create(f.Path, why));
    if (!parts.back()) return false;
    const bool written = parts.back()->Write(f.Bytes);
    if (!parts.back()->Close(why) || !written) return false;
  }
  // All complete: now they take their names, the old files kept until the end.
  struct Done {
    std::string Target;
    std::string Backup;  // empty when there was no old file
  };
  std::vector<Done> done;
  const auto undo = [&done] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      std::string ignored;
      std::remove(it->Target.c_str());
      if (!it->Backup.empty()) MoveOnto(it->Backup, it->Target, true, ignored);
    }
  };
  for (std::unique_ptr<PartFile>& part : parts) {
    Done d{part->Target(), ""};
    if (Examine(d.Target).Kind != PathKind::Missing && !BackUp(d.Target, d.Backup, why)) {
      undo();
      return false;
    }
    done.push_back(d);  // undone from here on, whether or not the move succeeds
    if (!part->Commit(true, why)) {
      undo();
      return false;
    }
  }
  for (const Done& d : done) {
    if (!d.Backup.empty()) std::remove(d.Backup.c_str());
  }
  return true;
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

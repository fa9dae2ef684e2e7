#include "Files.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "Errors.h"
#include "Handles.h"

namespace qrvl::win {

bool FileExists(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) ThrowLastError("Cannot open file \"" + path + "\"");
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) ThrowLastError("Cannot read file \"" + path + "\"");
  if (size.QuadPart > 0x7FFFFFFF) throw PlatformError("File \"" + path + "\" is too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - done);
    if (!::ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr))
      ThrowLastError("Cannot read file \"" + path + "\"");
    if (got == 0) break;  // shorter than it said: keep what is there
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

bool TryReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  try {
    bytes = ReadFileBytes(path);
    return true;
  } catch (const std::exception&) {  // PlatformError, or no memory for a huge file
    bytes.clear();
    return false;
  }
}

namespace {

enum class WriteResult { NotMade, Failed, Done };

// Creates the file with `disposition` and writes exactly `bytes`. Closed
// here, not by the handle's destructor: a close that fails can mean the
// bytes never reached the disc.
WriteResult CreateAndWrite(const std::string& path, std::span<const uint8_t> bytes, DWORD disposition) {
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return WriteResult::NotMade;
  size_t written = 0;
  if (!WriteAllBytes(file.Get(), bytes, written)) return WriteResult::Failed;
  return ::CloseHandle(file.Detach()) != 0 ? WriteResult::Done : WriteResult::Failed;
}

}  // namespace

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  return CreateAndWrite(path, bytes, CREATE_ALWAYS) == WriteResult::Done;
}

bool WriteNewFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  const WriteResult result = CreateAndWrite(path, bytes, CREATE_NEW);
  // Made just now, so ours: a part of it is no use. A file that was there
  // already is another's and stays.
  if (result == WriteResult::Failed) ::DeleteFileA(path.c_str());
  return result == WriteResult::Done;
}

std::string LongPathName(const std::string& path) {
  // Twice the classic path length: room for any path the starter builds.
  char longName[MAX_PATH * 2] = {};
  const DWORD n = ::GetLongPathNameA(path.c_str(), longName, sizeof longName);
  if (n == 0 || n >= sizeof longName) return {};
  return std::string(longName, n);
}

void DeleteFilesMatching(const std::string& folder, const std::string& mask) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((prefix + mask).c_str(), &found));
  if (!find) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    ::DeleteFileA((prefix + found.cFileName).c_str());
  } while (::FindNextFileA(find.Get(), &found));
}

bool WriteAllBytes(HANDLE file, std::span<const uint8_t> bytes, size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    // At most 1 MiB a call, so that a buffer of any size fits the call's
    // 32-bit count.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 20));
    DWORD n = 0;
    if (!::WriteFile(file, bytes.data() + written, want, &n, nullptr) || n == 0) return false;
    written += n;
  }
  return true;
}

std::string ProgramFileName() {
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) ThrowLastError("Cannot get the program's file name");
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace qrvl::win

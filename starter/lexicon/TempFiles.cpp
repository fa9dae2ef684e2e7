#include "TempFiles.h"

#include <windows.h>
#include <shlobj.h>

#include "Files.h"
#include "Handles.h"
#include "lexicon/TempFileNames.h"

namespace qrvl::starter {

namespace {

// The full, long form of a path. Empty on failure.
std::string ResolvedPath(const std::string& path) {
  // Twice the classic path length: room for any path in the temporary folder.
  // A longer one resolves to nothing, and nothing is deleted.
  char full[MAX_PATH * 2] = {};
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return {};
  char longName[MAX_PATH * 2] = {};
  const DWORD m = ::GetLongPathNameA(full, longName, sizeof longName);
  if (m == 0 || m >= sizeof longName) return full;
  return longName;
}

}  // namespace

std::string GetTempDir() {
  // Room for 255 characters, as the starter has always asked: a temporary
  // folder with a longer path counts as none, and names go under "C:/".
  char buffer[256] = {};
  const DWORD n = ::GetTempPathA(255, buffer);
  if (n == 0 || n > 255) return {};
  return std::string(buffer, n);
}

std::string TempNameFolder() { return lexicon::TempNameFolder(GetTempDir(), &win::DirectoryExists); }

void CleanTempFolder() {
  const std::string temp = GetTempDir();
  if (temp.empty()) return;
  const std::string folder = temp + std::string(lexicon::kPlayerTempFolderName);
  if (!win::DirectoryExists(folder)) {
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return;
  }
  // The mask matches names in any letter case; files of every attribute are
  // found, and one that cannot be deleted is passed over.
  WIN32_FIND_DATAA found;
  win::UniqueFind find(::FindFirstFileA((folder + "\\*.mp3").c_str(), &found));
  if (!find) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
  } while (::FindNextFileA(find.Get(), &found));
}

bool WindowsTempFiles::Exists(const std::string& path) { return win::FileExists(path); }

bool WindowsTempFiles::Write(const std::string& path, std::span<const uint8_t> bytes) {
  return win::WriteFileBytes(path, bytes);
}

bool WindowsTempFiles::Delete(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

bool WindowsTempFiles::IsPlayerTempFile(const std::string& path) {
  const std::string temp = GetTempDir();
  if (temp.empty()) return false;
  const std::string folder = ResolvedPath(temp + std::string(lexicon::kPlayerTempFolderName));
  const std::string resolved = ResolvedPath(path);
  return !folder.empty() && !resolved.empty() && lexicon::IsInsideFolder(resolved, folder);
}

}  // namespace qrvl::starter

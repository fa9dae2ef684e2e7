#include "TempFiles.h"

#include <windows.h>
#include <shlobj.h>

#include "Files.h"
#include "Handles.h"
#include "lexicon/TempFileNames.h"
#include "web/WebPages.h"

namespace qrvl::starter {

namespace {

// The full, long form of a path. Empty on failure.
std::string ResolvedPath(const std::string& path) {
  // Twice the classic path length: room for any path in the temporary folder.
  // A longer one resolves to nothing, and nothing is deleted.
  char full[MAX_PATH * 2] = {};
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return {};
  const std::string longName = win::LongPathName(full);
  return longName.empty() ? std::string(full) : longName;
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
  win::DeleteFilesMatching(folder, "*.mp3");
}

void CleanWebTempFiles() {
  const std::string folder = TempNameFolder();
  win::DeleteFilesMatching(folder, std::string(lexicon::kWebMediaStem) + "*");
  win::DeleteFilesMatching(folder,
                           std::string(web::kRedirectFileStem) + "*" + std::string(web::kRedirectFileExtension));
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

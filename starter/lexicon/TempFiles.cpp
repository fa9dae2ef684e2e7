#include "TempFiles.h"

#include <windows.h>
#include <shlobj.h>

#include "Files.h"
#include "Handles.h"
#include "lexicon/TempFileNames.h"

namespace qrvl::starter {

std::string GetTempDir() {
  // Room for 255 characters, as the starter has always asked: a temporary
  // folder with a longer path counts as none, and names go under "C:/".
  char buffer[256] = {};
  const DWORD n = ::GetTempPathA(255, buffer);
  if (n == 0 || n > 255) return {};
  return std::string(buffer, n);
}

std::string TempNameFolder() { return lexicon::TempNameFolder(GetTempDir(), &win::DirectoryExists); }

std::string MakeTempFileName(const std::string& ext) {
  return lexicon::MakeTempFileName(TempNameFolder(), ext, &win::FileExists);
}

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

}  // namespace qrvl::starter

/*
 * Helpers for files beside the program and in target folders. They turn short path names into long
 * ones, clear attributes, create folder chains, and write a component file through a temporary
 * file in the target's folder, so the target is replaced whole.
 */
#include "ComponentFiles.h"

#include <windows.h>

#include "Files.h"
#include "Handles.h"
#include "startup/StartupRules.h"

namespace qrvl::library {

std::string ProgramFolder() { return startup::ContentRootOfProgram(win::ProgramFileName()); }

std::string BesideProgram(std::string_view name) { return ProgramFolder() + "\\" + std::string(name); }

// Recursive: the folder part is converted first, then the last name is looked up in it and
// replaced by the name stored on disk. A name that is not found is kept as given. The recursion
// ends on a path whose name part is empty.
std::string ToLongPathName(const std::string& path) {
  std::string folder = install::FolderPart(path);
  const std::string name = path.substr(folder.size());
  if (name.empty()) return path;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  folder = ToLongPathName(folder);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  WIN32_FIND_DATAA fd;
  win::UniqueFind find(::FindFirstFileA((folder + name).c_str(), &fd));
  return find ? folder + fd.cFileName : folder + name;
}

void ClearReadOnlyAndHidden(const std::string& file) {
  const DWORD a = ::GetFileAttributesA(file.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return;
  // Both calls start from the attributes read once. When a file is both read-only and hidden, the
  // second call clears them together and so overrides the first.
  if (a & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesA(file.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
  if (a & FILE_ATTRIBUTE_HIDDEN)
    ::SetFileAttributesA(file.c_str(), a & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
}

bool ForceDirectories(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 3 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  const DWORD a = ::GetFileAttributesA(f.c_str());
  // An existing path counts only when it is a directory, and a file of that name gives false.
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::string parent = install::FolderPart(f);
  // A parent that cannot be made shows in the CreateDirectory below.
  if (!parent.empty() && parent.size() < f.size() && parent != f) static_cast<void>(ForceDirectories(parent));
  // ERROR_ALREADY_EXISTS is accepted for a folder that appears between the check and the create.
  return ::CreateDirectoryA(f.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

install::InstallResult WriteComponentFile(const std::string& target, std::span<const uint8_t> bytes) {
  std::string folder = install::FolderPart(target);
  if (folder.empty()) folder = ".\\";
  char temp[MAX_PATH + 1] = {};
  // The temp file is made in the target's own folder, so the move below is a rename on the same
  // volume. A folder that is missing or not writable fails here.
  if (!::GetTempFileNameA(folder.c_str(), "qrv", 0, temp)) return install::InstallResult::TargetNotCreated;
  bool written = false;
  {
    win::UniqueFile file(::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      ::DeleteFileA(temp);
      return install::InstallResult::TargetNotCreated;
    }
    size_t done = 0;
    written = win::WriteAllBytes(file.Get(), bytes, done) && ::FlushFileBuffers(file.Get());
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move is done. The temp file is
  // removed if the write or the move fails.
  if (written && ::MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return install::InstallResult::Ok;
  ::DeleteFileA(temp);
  return install::InstallResult::WriteFailed;
}

}  // namespace qrvl::library

#include "ComponentInstall.h"

#include <windows.h>
#include <shellapi.h>

#include <span>
#include <vector>

#include "Errors.h"
#include "Files.h"
#include "Handles.h"
#include "Registry.h"
#include "ComponentFiles.h"
#include "install/InstallRules.h"
#include "text/AnsiText.h"
#include "zip/ZipReader.h"

namespace qrvl::library {
namespace {

using install::InstallDecision;

// A carried archive, read straight from the program's resources.
bool LoadArchive(HMODULE module, int id, zip::ZipReader& reader) {
  HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!res) return false;
  HGLOBAL handle = ::LoadResource(module, res);
  const DWORD size = ::SizeofResource(module, res);
  const void* data = handle ? ::LockResource(handle) : nullptr;
  if (!data || size == 0) return false;
  return reader.Open({static_cast<const uint8_t*>(data), size}) == zip::ZipError::None;
}

// Installs one member into one target file after the version decision.
// Returns false when the decision could not be taken (a version that does not pack).
bool InstallMember(const zip::ZipReader& archive, std::string_view member, const std::string& target, int& code,
                   bool& failed) {
  ClearReadOnlyAndHidden(target);
  const std::optional<InstallDecision> decision = DecideInstall(target, CarriedPluginVersion);
  if (!decision) return false;
  if (*decision == InstallDecision::InstalledIsNewer) {
    code = install::kInstalledIsNewer;
    failed = true;
  } else if (*decision == InstallDecision::Install) {
    std::vector<uint8_t> bytes;
    install::InstallResult r = install::kWriteFailed;
    if (archive.Extract(member, bytes) == zip::ZipError::None) {
      r = WriteComponentFile(target, bytes);
    } else {
      // Nothing to write: report it as a failed write, the copy in place stays.
      r = install::kWriteFailed;
    }
    if (r != install::kInstallOk) {
      code = r;
      failed = true;
    }
  }
  return true;
}

bool SetVerified(HKEY key, const char* name, const std::string& value, bool& result) {
  DWORD type = 0, size = 0;
  std::string current;
  LONG r = ::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;  // not a text: the registration fails
    current.resize(size);
    r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(current.data()), &size);
    if (r != ERROR_SUCCESS) return false;
    current.resize(strnlen(current.data(), current.size()));
  }
  if (current == value) return true;
  if (::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    return false;
  char back[1024] = {};
  DWORD backSize = sizeof back - 1;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(back), &backSize) != ERROR_SUCCESS ||
      value != back)
    result = false;
  return true;
}

void SetString(HKEY key, const char* name, const std::string& value) {
  ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

bool EnsureKey(const std::string& path) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

win::UniqueRegKey OpenForWriting(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return {};
  return win::UniqueRegKey(key);
}

}  // namespace

std::string GetFileVersionString(const std::string& file, const std::string& valueName) {
  std::string result(install::kNoVersion);
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size != 0) {
    std::vector<uint8_t> block(size);
    if (::GetFileVersionInfoA(file.c_str(), 0, size, block.data())) {
      void* value = nullptr;
      UINT length = 0;
      std::string path = valueName;
      if (::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
        const auto* pair = static_cast<const uint16_t*>(value);
        path = install::VersionStringPath(pair[0], pair[1], valueName);
      }
      if (::VerQueryValueA(block.data(), path.c_str(), &value, &length) && value && length > 0) {
        const char* text = static_cast<const char*>(value);
        result.assign(text, strnlen(text, length));
      }
    }
  }
  return install::NormalizeVersionText(result);
}

std::optional<InstallDecision> DecideInstall(const std::string& target, const std::string& carriedVersion) {
  if (!win::FileExists(target)) return InstallDecision::Install;
  const auto installed = install::VersionToNumber(GetFileVersionString(target, "ProductVersion"));
  const auto carried = install::VersionToNumber(carriedVersion);
  if (!installed || !carried) return std::nullopt;
  return install::DecideByNumbers(*installed, *carried);
}

bool InstallPluginInDirsFrom(HMODULE resources, const FolderList& folders, int& code) {
  code = install::kInstallOk;
  zip::ZipReader archive;
  if (!LoadArchive(resources, kPluginArchiveResource, archive)) return false;
  if (archive.Entries().empty()) return true;
  bool failed = false;
  for (const std::string& folder : folders) {
    if (!InstallMember(archive, install::kPluginFileName, install::PluginTargetFile(folder), code, failed))
      return false;  // a version that cannot be packed ends the run
  }
  return !failed;
}

bool InstallPluginInDirs(const FolderList& folders, int& code) {
  return InstallPluginInDirsFrom(::GetModuleHandleA(nullptr), folders, code);
}
bool InstallPluginInDir(const std::string& folder, int& code) { return InstallPluginInDirs({folder}, code); }
bool InstallPluginInMozillaDirs(const FolderList& folders, int& code) { return InstallPluginInDirs(folders, code); }

bool InstallActiveXControlFrom(HMODULE resources, const std::string& folder, int& code) {
  code = install::kInstallOk;
  bool failed = false;
  std::string target = GetRegisteredServerPath(std::string(install::kActiveXClassId));
  if (target.empty() || !win::FileExists(target)) {
    if (folder.empty()) return true;
    target = install::ActiveXTargetFile(folder);
  }
  zip::ZipReader archive;
  if (!LoadArchive(resources, kActiveXArchiveResource, archive)) {
    code = install::kActiveXOtherFailure;
    failed = true;
  } else if (!archive.Entries().empty()) {
    if (!InstallMember(archive, install::kActiveXFileName, target, code, failed)) {
      code = install::kActiveXOtherFailure;
      failed = true;
    }
  }
  RemoveInternetExplorerPluginKeys();
  RunRegsvr32(target);
  bool registered = false;
  try {
    registered = RegisterActiveXForInternetExplorer(
        std::string(install::kPlayerMimeType), std::string(install::kPlayerExtension1),
        std::string(install::kPlayerExtension2), GetModuleFolder(), std::string(install::kActiveXProgId),
        std::string(install::kActiveXClassId));
  } catch (const std::exception&) {
    registered = false;
  }
  if (!registered) {
    code = install::kRegistrationFailed;
    failed = true;
  }
  return !failed;
}

bool InstallActiveXControl(const std::string& folder, int& code) {
  return InstallActiveXControlFrom(::GetModuleHandleA(nullptr), folder, code);
}

std::string GetRegisteredServerPath(const std::string& classId) {
  // Read-only: reading needs no administrator rights.
  const win::RegistryKey key = win::RegistryKey::Open(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\InprocServer32");
  try {
    return text::Trim(key.ReadString("").value_or(""));
  } catch (const win::PlatformError&) {
    return {};
  }
}

void RemoveInternetExplorerPluginKeys() {
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{06DD38D3-D187-11CF-A80D-00C04FD74AD8}\\EnableFullPage\\.QRVL");
  for (const char* key : {"SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\MIME\\application/x-Quorvel",
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\Extension\\.QRVL",
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\MIME\\application/x-Quorvels",
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\Extension\\.QRVLS"})
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
}

void RunRegsvr32(const std::string& file, DWORD timeoutMs) {
  const std::string parameters = " /s \"" + file + "\"";
  SHELLEXECUTEINFOA info{sizeof(info)};
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = "regsvr32";
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExA(&info) || !info.hProcess) return;
  // The entries written next must not race the registration; a tool that
  // hangs must not hang the program either.
  win::UniqueHandle process(info.hProcess);
  ::WaitForSingleObject(process.Get(), timeoutMs);
}

bool RegisterActiveXForInternetExplorer(const std::string& mime, const std::string& ext1, const std::string& ext2,
                                        const std::string& iconFolder, const std::string& progId,
                                        const std::string& classId) {
  bool result = true;
  const std::string clsidKey = "CLSID\\" + classId;
  if (!EnsureKey(clsidKey + "\\Control")) return false;
  if (!EnsureKey(clsidKey + "\\EnableFullPage\\" + ext1)) return false;
  if (!EnsureKey(clsidKey + "\\EnableFullPage\\" + ext2)) return false;
  if (!EnsureKey(progId + "\\DefaultIcon")) return false;
  if (auto key = OpenForWriting(HKEY_CLASSES_ROOT, progId + "\\DefaultIcon"))
    SetString(key.Get(), nullptr, iconFolder + std::string(install::kActiveXFileName) + ",0");
  if (!EnsureKey(progId + "\\shell\\open\\command")) return false;
  if (auto key = OpenForWriting(HKEY_CLASSES_ROOT, progId + "\\shell")) SetString(key.Get(), nullptr, "open");
  if (auto key = OpenForWriting(HKEY_CLASSES_ROOT, progId + "\\shell\\open\\command"))
    SetString(key.Get(), nullptr, "\"" + GetDefaultBrowserPath() + "\" %1");
  const std::string contentType = "MIME\\DataBase\\Content Type\\" + mime;
  if (!EnsureKey(contentType)) return false;
  if (auto key = OpenForWriting(HKEY_CLASSES_ROOT, contentType)) {
    ::RegDeleteValueA(key.Get(), "Extension");
    if (!SetVerified(key.Get(), "CLSID", classId, result)) return false;
  }
  for (const std::string& ext : {ext1, ext2}) {
    if (!EnsureKey(ext)) return false;
    if (auto key = OpenForWriting(HKEY_CLASSES_ROOT, ext)) {
      if (!SetVerified(key.Get(), nullptr, progId, result)) return false;
      if (!SetVerified(key.Get(), "Content Type", mime, result)) return false;
    }
  }
  HKEY setup = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                        ("SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\" + classId).c_str(), 0, nullptr,
                        0, KEY_WRITE, nullptr, &setup, nullptr) == ERROR_SUCCESS) {
    win::UniqueRegKey owned(setup);
    const DWORD one = 1;
    ::RegSetValueExA(setup, "IsInstalled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    std::string version = GetFileVersionString(GetModuleFolder() + std::string(install::kActiveXFileName),
                                               "ProductVersion");
    for (char& c : version)
      if (c == '.') c = ',';
    SetString(setup, "Version", version);
  }
  return result;
}

}  // namespace qrvl::library

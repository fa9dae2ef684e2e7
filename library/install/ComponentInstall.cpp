#include "ComponentInstall.h"

#include <windows.h>
#include <shellapi.h>

#include <span>
#include <vector>

#include "Files.h"
#include "Handles.h"
#include "Registry.h"
#include "Resources.h"
#include "ComponentFiles.h"
#include "ControlRegistration.h"
#include "install/InstallRules.h"
#include "text/AnsiText.h"
#include "zip/ZipReader.h"

namespace qrvl::library {
namespace {

using install::InstallDecision;
using install::InstallResult;

// The full-page entry for ".QRVL" under the class of Internet Explorer's own
// host for Netscape-API plug-ins.
constexpr const char* kPluginHostFullPageKey = "CLSID\\{06DD38D3-D187-11CF-A80D-00C04FD74AD8}\\EnableFullPage\\.QRVL";

// A carried archive, read straight from the program's resources.
bool LoadArchive(HMODULE module, int id, zip::ZipReader& reader) {
  const std::span<const uint8_t> archive = win::RawDataResource(module, id);
  return !archive.empty() && reader.Open(archive) == zip::ZipError::None;
}

// Which failure a call reports: the last one. Every step records its result
// here, so the rule has one place.
void Record(InstallResult& last, InstallResult step) {
  if (step != InstallResult::Ok) last = step;
}

// One member installed into one target file after the version decision.
struct MemberInstall {
  std::optional<InstallDecision> Decision;   // nothing: a version that does not pack
  InstallResult Result = InstallResult::Ok;  // Ok also when nothing had to be written
};

MemberInstall InstallMember(const zip::ZipReader& archive, std::string_view member, const std::string& target) {
  ClearReadOnlyAndHidden(target);
  const std::optional<InstallDecision> decision = DecideInstall(target, CarriedPluginVersion);
  if (!decision) return {std::nullopt, InstallResult::VersionUnreadable};
  if (*decision == InstallDecision::InstalledIsNewer) return {decision, InstallResult::InstalledIsNewer};
  if (*decision != InstallDecision::Install) return {decision, InstallResult::Ok};
  std::vector<uint8_t> bytes;
  // A member that does not extract counts as a failed write: the copy in place stays.
  if (archive.Extract(member, bytes) != zip::ZipError::None) return {decision, InstallResult::WriteFailed};
  return {decision, WriteComponentFile(target, bytes)};
}

// A value the registration stands on: written only when it differs, then
// read back. False ends the registration (the value cannot be read or
// written, or is of another type than text); a value that reads back
// otherwise clears `verified` and the registration goes on.
bool SetVerified(const win::RegistryKey& key, const char* name, const std::string& value, bool& verified) {
  const auto readable = [](const win::RegistryText& read) {
    return read.Status == win::ValueRead::Text || read.Status == win::ValueRead::Missing;
  };
  const win::RegistryText before = key.ReadString(name);
  if (!readable(before)) return false;
  if (before.Text == value) return true;
  if (!key.WriteString(name, value)) return false;
  const win::RegistryText after = key.ReadString(name);
  if (!readable(after)) return false;
  if (after.Text != value) verified = false;
  return true;
}

// The other values (the icon, the shell's verb and open command, a stale
// "Extension", Active Setup's note) are written every time and not checked:
// the control plays the course without them, so a write the registry refuses
// does not fail the registration.
void WriteUnverified(const win::RegistryKey& key, const char* name, const std::string& value) {
  static_cast<void>(key.WriteString(name, value));
}
void WriteUnverified(const win::RegistryKey& key, const char* name, DWORD value) {
  static_cast<void>(key.WriteNumber(name, value));
}
void DeleteUnverified(const win::RegistryKey& key, const char* name) { static_cast<void>(key.DeleteValue(name)); }

// Every key is written through the handle its creation returned: a key that
// is closed and opened again can be gone or refused by then, and a value
// that is never written must not count as verified.
win::RegistryKey CreateClassesKey(const std::string& path) { return win::RegistryKey::Create(HKEY_CLASSES_ROOT, path); }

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

InstallResult InstallPluginInDirsFrom(HMODULE resources, const FolderList& folders) {
  zip::ZipReader archive;
  if (!LoadArchive(resources, kPluginArchiveResource, archive)) return InstallResult::ArchiveUnavailable;
  InstallResult last = InstallResult::Ok;
  if (archive.Entries().empty()) return last;
  for (const std::string& folder : folders) {
    const InstallResult r = InstallMember(archive, install::kPluginFileName, install::PluginTargetFile(folder)).Result;
    if (r == InstallResult::VersionUnreadable) return r;  // a version that cannot be packed ends the run
    Record(last, r);
  }
  return last;
}

InstallResult InstallPluginInDirs(const FolderList& folders) {
  return InstallPluginInDirsFrom(::GetModuleHandleA(nullptr), folders);
}
InstallResult InstallPluginInDir(const std::string& folder) { return InstallPluginInDirs({folder}); }
InstallResult InstallPluginInMozillaDirs(const FolderList& folders) { return InstallPluginInDirs(folders); }

InstallResult InstallActiveXControlFrom(HMODULE resources, const std::string& folder, ActiveXInstallSteps* steps) {
  InstallResult last = InstallResult::Ok;
  std::string target = GetRegisteredServerPath(std::string(install::kActiveXClassId));
  if (target.empty() || !win::FileExists(target)) {
    if (folder.empty()) return last;
    target = install::ActiveXTargetFile(folder);
  }
  zip::ZipReader archive;
  std::optional<InstallDecision> decision;
  if (!LoadArchive(resources, kActiveXArchiveResource, archive)) {
    Record(last, InstallResult::ArchiveUnavailable);
  } else if (!archive.Entries().empty()) {
    const MemberInstall member = InstallMember(archive, install::kActiveXFileName, target);
    decision = member.Decision;
    Record(last, member.Result);
  }
  // Whatever happened to the file, the entries are put right: a control in
  // place (newer, or not replaced) must still be the one Internet Explorer uses.
  RemoveInternetExplorerPluginKeys();
  // The tool costs a process start and the loading of the control on every
  // start of the starter. When the file in place is the carried version and
  // was not written now, and every entry of its registration reads back as the
  // tool would write it, the tool would change nothing; any other state is
  // registered again. A control the tool could not register is not installed.
  const bool current = decision == InstallDecision::UpToDate && ControlRegistrationIsCurrent(target);
  if (steps != nullptr) steps->RegistrationToolStarted = !current;
  if (!current && !RunRegsvr32(target)) Record(last, InstallResult::RegistrationFailed);
  if (!RegisterActiveXForInternetExplorer(
          std::string(install::kPlayerMimeType), std::string(install::kPlayerExtension1),
          std::string(install::kPlayerExtension2), BesideProgram(install::kActiveXFileName),
          std::string(install::kActiveXProgId), std::string(install::kActiveXClassId)))
    Record(last, InstallResult::RegistrationFailed);
  return last;
}

InstallResult InstallActiveXControl(const std::string& folder) {
  return InstallActiveXControlFrom(::GetModuleHandleA(nullptr), folder);
}

std::string GetRegisteredServerPath(const std::string& classId) {
  // Read-only: reading needs no administrator rights.
  const win::RegistryKey key = win::RegistryKey::Open(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\InprocServer32");
  return text::Trim(key.ReadString("").Text);
}

void RemoveInternetExplorerPluginKeys() {
  // Internet Explorer hosts Netscape-API plug-ins itself. Through these entries
  // it would hand the course files to such a plug-in instead of to our
  // control: the full-page entry of its plug-in host for ".QRVL", and its
  // plug-in entries for our content type and extension. "application/x-Quorvels"
  // and ".QRVLS" are the same entries for a second course-file type, which
  // Internet Explorer would route to a Netscape-API plug-in the same way.
  // A key that is not there is what we want; one that cannot be deleted is
  // passed over, so the results are not looked at.
  static_cast<void>(win::DeleteKeyTree(HKEY_CLASSES_ROOT, kPluginHostFullPageKey));
  for (const char* key : {"SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\MIME\\application/x-Quorvel",
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\Extension\\.QRVL",
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\MIME\\application/x-Quorvels",
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\Extension\\.QRVLS"})
    static_cast<void>(win::DeleteKeyTree(HKEY_LOCAL_MACHINE, key));
}

bool RunRegsvr32(const std::string& file, DWORD timeoutMs) {
  const std::string parameters = " /s \"" + file + "\"";
  SHELLEXECUTEINFOA info{sizeof(info)};
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = "regsvr32";
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExA(&info) || !info.hProcess) return false;
  // The entries written next must not race the registration; a tool that
  // hangs must not hang the program either. One still running after the
  // bound is left to finish on its own: stopping it halfway could leave a
  // half-written registration behind.
  win::UniqueHandle process(info.hProcess);
  if (::WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
  DWORD exitCode = 1;
  return ::GetExitCodeProcess(process.Get(), &exitCode) && exitCode == 0;
}

bool RegisterActiveXForInternetExplorer(const std::string& mime, const std::string& ext1, const std::string& ext2,
                                        const std::string& iconFile, const std::string& progId,
                                        const std::string& classId) {
  bool verified = true;
  const std::string clsidKey = "CLSID\\" + classId;
  for (const std::string& path :
       {clsidKey + "\\Control", clsidKey + "\\EnableFullPage\\" + ext1, clsidKey + "\\EnableFullPage\\" + ext2})
    if (!CreateClassesKey(path).Valid()) return false;
  const auto icon = CreateClassesKey(progId + "\\DefaultIcon");
  if (!icon.Valid()) return false;
  WriteUnverified(icon, nullptr, iconFile + ",0");
  const auto command = CreateClassesKey(progId + "\\shell\\open\\command");
  if (!command.Valid()) return false;
  const auto shell = CreateClassesKey(progId + "\\shell");
  if (!shell.Valid()) return false;
  WriteUnverified(shell, nullptr, "open");
  const std::optional<std::string> browser = GetDefaultBrowserPath();
  if (!browser) return false;
  WriteUnverified(command, nullptr, "\"" + *browser + "\" %1");
  const auto contentType = CreateClassesKey("MIME\\DataBase\\Content Type\\" + mime);
  if (!contentType.Valid()) return false;
  DeleteUnverified(contentType, "Extension");
  if (!SetVerified(contentType, "CLSID", classId, verified)) return false;
  for (const std::string& ext : {ext1, ext2}) {
    const auto key = CreateClassesKey(ext);
    if (!key.Valid()) return false;
    if (!SetVerified(key, nullptr, progId, verified)) return false;
    if (!SetVerified(key, "Content Type", mime, verified)) return false;
  }
  const auto setup = win::RegistryKey::Create(HKEY_LOCAL_MACHINE,
                                              "SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\" + classId);
  if (setup.Valid()) {
    WriteUnverified(setup, "IsInstalled", DWORD{1});
    std::string version = GetFileVersionString(BesideProgram(install::kActiveXFileName), "ProductVersion");
    for (char& c : version)
      if (c == '.') c = ',';
    WriteUnverified(setup, "Version", version);
  }
  return verified;
}

}  // namespace qrvl::library

// Historical unit: SvQuorvel.
// Installing the player components carried by the running program: the
// plug-in DLL into plug-in folders, the ActiveX control for Internet Explorer.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "BrowserFolders.h"
#include "install/InstallRules.h"
#include "install/VersionRules.h"

namespace qrvl::library {

// Each program defines the version of the components it carries; it equals
// their "ProductVersion".
extern const char CarriedPluginVersion[];

// Resource ids of the carried archives.
inline constexpr int kPluginArchiveResource = 1;
inline constexpr int kActiveXArchiveResource = 2;

// The value's text with commas as dots and blanks removed; "n/a" when it cannot be had.
[[nodiscard]] std::string GetFileVersionString(const std::string& file, const std::string& valueName);
// Nothing when a version cannot be packed.
[[nodiscard]] std::optional<install::InstallDecision> DecideInstall(const std::string& target,
                                                                    const std::string& carriedVersion);

// Each returns Ok when every step succeeded, and otherwise the last failure:
// the steps after a failed one still run (the next folders; the control's
// registration whatever happened to its file), and each failure replaces the
// one before. The plug-in calls end at once with ArchiveUnavailable when the
// carried archive is missing or cannot be opened, and with VersionUnreadable
// at a version that cannot be compared.
[[nodiscard]] install::InstallResult InstallPluginInDirs(const FolderList& folders);
[[nodiscard]] install::InstallResult InstallPluginInDir(const std::string& folder);
[[nodiscard]] install::InstallResult InstallPluginInMozillaDirs(const FolderList& folders);
[[nodiscard]] install::InstallResult InstallActiveXControl(const std::string& folder);

// What the control's installation did besides its result, for the callers
// that look (tests, benchmarks).
struct ActiveXInstallSteps {
  // False when the control in place was the carried one, not written now,
  // and its registration already read back as the tool would write it.
  bool RegistrationToolStarted = false;
};

// The same, with the archives taken from another module's resources.
[[nodiscard]] install::InstallResult InstallPluginInDirsFrom(HMODULE resources, const FolderList& folders);
[[nodiscard]] install::InstallResult InstallActiveXControlFrom(HMODULE resources, const std::string& folder,
                                                               ActiveXInstallSteps* steps = nullptr);

// The file registered as the class's in-process server; empty when none.
[[nodiscard]] std::string GetRegisteredServerPath(const std::string& classId);
// Removes the entries by which Internet Explorer would hand the course files
// to a Netscape-API plug-in instead of to the control; absent ones are passed over.
void RemoveInternetExplorerPluginKeys();
// Runs "regsvr32 /s" on the file and waits for it to end, at most timeoutMs.
// True only when the tool started, ended in time and said it registered the
// file (exit code 0): a control that did not register is not installed.
[[nodiscard]] bool RunRegsvr32(const std::string& file, DWORD timeoutMs = 30000);
// Ties the content type and the two extensions to the control, the course
// files showing the first icon of iconFile. False when a
// key cannot be created, a value cannot be read or written, the default
// browser's command is not text, or a verified value does not read back as
// written (the steps after that still run).
[[nodiscard]] bool RegisterActiveXForInternetExplorer(const std::string& mime, const std::string& ext1,
                                                      const std::string& ext2, const std::string& iconFile,
                                                      const std::string& progId, const std::string& classId);

}  // namespace qrvl::library

// Historical unit: SvQuorvel.
// Installing the player components carried by the running program: the
// plug-in DLL into plug-in folders, the ActiveX control for Internet Explorer.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "BrowserFolders.h"
#include "install/VersionRules.h"

namespace qrvl::library {

// Each program defines the version of the components it carries; it equals
// their "ProductVersion".
extern const char CarriedPluginVersion[];

// Resource ids of the carried archives.
inline constexpr int kPluginArchiveResource = 1;
inline constexpr int kActiveXArchiveResource = 2;

// The value's text with commas as dots and blanks removed; "n/a" when it cannot be had.
std::string GetFileVersionString(const std::string& file, const std::string& valueName);
// Nothing when a version cannot be packed.
std::optional<install::InstallDecision> DecideInstall(const std::string& target, const std::string& carriedVersion);

// Each sets code to 0 first and returns false when any failure was recorded;
// code then holds the last failure (install::InstallResult).
bool InstallPluginInDirs(const FolderList& folders, int& code);
bool InstallPluginInDir(const std::string& folder, int& code);
bool InstallPluginInMozillaDirs(const FolderList& folders, int& code);
bool InstallActiveXControl(const std::string& folder, int& code);

// The same, with the archives taken from another module's resources.
bool InstallPluginInDirsFrom(HMODULE resources, const FolderList& folders, int& code);
bool InstallActiveXControlFrom(HMODULE resources, const std::string& folder, int& code);

std::string GetRegisteredServerPath(const std::string& classId);
void RemoveInternetExplorerPluginKeys();
// Runs "regsvr32 /s" on the file and waits for it to end, at most timeoutMs.
void RunRegsvr32(const std::string& file, DWORD timeoutMs = 30000);
bool RegisterActiveXForInternetExplorer(const std::string& mime, const std::string& ext1, const std::string& ext2,
                                        const std::string& iconFolder, const std::string& progId,
                                        const std::string& classId);

}  // namespace qrvl::library

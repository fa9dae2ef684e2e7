#include "InstallFlow.h"

#include <windows.h>

#include "BrowserFolders.h"
#include "ComponentInstall.h"
#include "install/InstallRules.h"

namespace qrvl::library {
namespace {

// Internet Explorer hosts Netscape-API plug-ins itself: with our plug-in DLL in
// its plug-in folder it would hand the course files to that plug-in instead of
// to our ActiveX control. It is the same reason RemoveInternetExplorerPluginKeys
// removes Internet Explorer's plug-in registry entries. The outcome is not
// looked at: a file that is not there is what we want, and one that cannot go
// leaves the control to be installed all the same.
void DeletePluginFromInternetExplorerFolder(const std::string& folder) {
  if (folder.empty()) return;  // would name the file in the root of the current drive
  static_cast<void>(::DeleteFileA(install::PluginTargetFile(folder).c_str()));
}

}  // namespace

void DiscoverPluginFolders(install::PluginFolders& found, NetscapePluginsValue netscapePlugins) {
  found.InternetExplorer = GetInternetExplorerPluginDir();
  found.Opera = GetOperaPluginDir();
  GetNetscapePluginDirs(found.Netscape, netscapePlugins == NetscapePluginsValue::Read);
  // One list for both: a folder Mozilla and Firefox share is served once.
  GetMozillaPluginDirs(found.Mozilla);
  GetFirefoxPluginDirs(found.Mozilla);
}

install::InstallResult RunInstallCallFrom(HMODULE resources, const install::InstallCall& call) {
  switch (call.Target) {
    case install::Browser::InternetExplorer: {
      const std::string folder = call.Folders.empty() ? std::string() : call.Folders.front();
      DeletePluginFromInternetExplorerFolder(folder);
      return InstallActiveXControlFrom(resources, folder);
    }
    case install::Browser::Opera:
    case install::Browser::Mozilla:
    case install::Browser::Netscape: break;
  }
  return InstallPluginInDirsFrom(resources, call.Folders);
}

bool RunInstallCallsFrom(HMODULE resources, const std::vector<install::InstallCall>& calls,
                         const install::FailureReport& report) {
  return install::ExecuteInstallRun(
      calls, [resources](const install::InstallCall& call) { return RunInstallCallFrom(resources, call); }, report);
}

bool RunInstallCalls(const std::vector<install::InstallCall>& calls, const install::FailureReport& report) {
  return RunInstallCallsFrom(::GetModuleHandleA(nullptr), calls, report);
}

}  // namespace qrvl::library

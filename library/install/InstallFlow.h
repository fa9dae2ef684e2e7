// The one install flow of both programs: where the installed browsers look for
// plug-ins, and the calls that bring the player components there. The starter
// runs it at every start for every browser found, the installer for the
// folders the user checked (the plans are in core/install/InstallerRun).
#pragma once

#include <windows.h>

#include <vector>

#include "install/InstallerRun.h"

namespace qrvl::library {

// The installer's discovery also takes the "Plugins" value of the Netscape
// key as a folder; the starter's does not.
enum class NetscapePluginsValue { Ignore, Read };

// Finds the plug-in folders of Internet Explorer (its folder is created when
// missing), Opera, Netscape, Mozilla and Firefox, in that order, appending to
// the lists of `found`. A registry value that exists but is not text throws
// PlatformError; what was found before it stays in `found`.
void DiscoverPluginFolders(install::PluginFolders& found, NetscapePluginsValue netscapePlugins);

// One planned call with the components carried in `resources`'s resources.
[[nodiscard]] install::InstallResult RunInstallCallFrom(HMODULE resources, const install::InstallCall& call);

// Makes every planned call in order with the components this program carries;
// once the run has failed, report (when given) gets each call's message. True
// when nothing failed.
[[nodiscard]] bool RunInstallCalls(const std::vector<install::InstallCall>& calls,
                                   const install::FailureReport& report);
[[nodiscard]] bool RunInstallCallsFrom(HMODULE resources, const std::vector<install::InstallCall>& calls,
                                       const install::FailureReport& report);

}  // namespace qrvl::library

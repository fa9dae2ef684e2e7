// Historical unit: SvInternet.
// Where the installed browsers look for plug-ins, and which browser is the
// default. Everything comes from the registry; folders are only tested for
// existence (Internet Explorer's plug-in folder is created).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qrvl::library {

using FolderList = std::vector<std::string>;

// The open command of the http protocol as stored, empty when there is none;
// nothing when the value is there but cannot be read as text.
[[nodiscard]] std::optional<std::string> GetDefaultBrowserCommand();
// Its program (see install::ExtractQuotedProgram); nothing as above.
[[nodiscard]] std::optional<std::string> GetDefaultBrowserPath();

// Internet Explorer's program folder with its trailing separator; empty when not registered.
[[nodiscard]] std::string GetInternetExplorerDir();
// Its "Plugins" folder (created when missing); empty without Internet Explorer.
[[nodiscard]] std::string GetInternetExplorerPluginDir();
[[nodiscard]] std::string GetOperaPluginDir();

// Append existing plug-in folders that are not listed yet. A value that exists
// but is not a string throws PlatformError; folders appended before stay.
// withPluginsValue: also the "Plugins" value of the Netscape key (the installer's discovery).
void GetNetscapePluginDirs(FolderList& list, bool withPluginsValue = false);
void GetMozillaPluginDirs(FolderList& list);
void GetFirefoxPluginDirs(FolderList& list);

}  // namespace qrvl::library

#include "BrowserFolders.h"

#include <windows.h>

#include <utility>

#include "Errors.h"
#include "Files.h"
#include "Registry.h"
#include "ComponentFiles.h"
#include "install/InstallRules.h"
#include "text/AnsiText.h"

namespace qrvl::library {
namespace {

using win::RegistryKey;

// A missing or empty value yields nothing. A value that is there but cannot
// be taken as a folder ends the discovery: PlatformError.
std::string ReadValue(const RegistryKey& key, const char* name) {
  win::RegistryText read = key.ReadString(name);
  switch (read.Status) {
    case win::ValueRead::Text: return std::move(read.Text);
    case win::ValueRead::Missing: return {};
    case win::ValueRead::NotText:
      throw win::PlatformError(std::string("Invalid data type for '") + (name ? name : "") + "'");
    case win::ValueRead::Unreadable: throw win::PlatformError("Cannot read registry value", read.Error);
  }
  return {};
}

void AcceptCandidate(FolderList& list, const std::string& installFolder, const char* suffix) {
  const std::string candidate = install::CandidateFolder(installFolder, suffix);
  if (!candidate.empty() && win::DirectoryExists(candidate)) install::AppendFolderIfNew(list, candidate);
}

// One subkey per installed version, each with Main\"Install Directory".
// The base key is opened again after every subkey, so a base that disappears
// meanwhile ends the walk with what was found so far.
void WalkVersionSubkeys(FolderList& list, const char* base, const char* suffix, bool excludeUsers) {
  std::vector<std::string> names;
  {
    const RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, base);
    if (!key.Valid()) return;
    names = key.SubKeyNames();
  }
  for (const std::string& name : names) {
    if (!(excludeUsers && name == "Users")) {
      const RegistryKey main = RegistryKey::Open(HKEY_LOCAL_MACHINE, std::string(base) + "\\" + name + "\\Main");
      if (main.Valid()) AcceptCandidate(list, ReadValue(main, "Install Directory"), suffix);
    }
    if (!RegistryKey::Open(HKEY_LOCAL_MACHINE, base).Valid()) return;
  }
}

}  // namespace

std::optional<std::string> GetDefaultBrowserCommand() {
  // Read-only: a user without administrator rights must be able to read it.
  const RegistryKey key = RegistryKey::Open(HKEY_CLASSES_ROOT, "http\\shell\\open\\command");
  win::RegistryText read = key.ReadString("");
  if (read.Status == win::ValueRead::NotText || read.Status == win::ValueRead::Unreadable) return std::nullopt;
  return std::move(read.Text);
}

std::optional<std::string> GetDefaultBrowserPath() {
  const std::optional<std::string> command = GetDefaultBrowserCommand();
  if (!command) return std::nullopt;
  return install::ExtractQuotedProgram(*command);
}

std::string GetInternetExplorerDir() {
  const RegistryKey key = RegistryKey::Open(HKEY_CLASSES_ROOT, install::kInternetExplorerServerKey);
  if (!key.Valid()) return {};
  std::string program = install::StripEnclosingQuotes(ReadValue(key, ""));
  if (program.empty()) return {};
  return install::FolderPart(ToLongPathName(program));
}

std::string GetInternetExplorerPluginDir() {
  const std::string dir = GetInternetExplorerDir();
  if (dir.empty()) return {};
  const std::string plugins = dir + "Plugins";
  // Not checked on purpose: a folder that cannot be made shows later, when
  // the control cannot be written into it.
  static_cast<void>(ForceDirectories(plugins));
  return plugins;
}

std::string GetOperaPluginDir() {
  const RegistryKey app =
      RegistryKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe");
  const std::string path = ReadValue(app, "Path");
  if (!path.empty()) return install::CandidateFolder(path, "Program\\Plugins");
  const RegistryKey opera = RegistryKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Opera Software");
  return ReadValue(opera, "Plugin Path");
}

void GetNetscapePluginDirs(FolderList& list, bool withPluginsValue) {
  WalkVersionSubkeys(list, "SOFTWARE\\Netscape\\Netscape Navigator", "Program\\Plugins", true);
  {
    const RegistryKey main = RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Main");
    AcceptCandidate(list, ReadValue(main, "Install Directory"), "Program\\Plugins");
  }
  {
    const RegistryKey six = RegistryKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape 6");
    // An unreadable version counts as none.
    const std::string version = six.ReadString("CurrentVersion").Text;
    if (!version.empty()) {
      const RegistryKey main =
          RegistryKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape 6\\" + version + "\\Main");
      AcceptCandidate(list, ReadValue(main, "Install Directory"), "Plugins");
    }
  }
  WalkVersionSubkeys(list, "SOFTWARE\\Netscape\\Netscape", "Plugins", true);
  if (withPluginsValue) {
    const RegistryKey netscape = RegistryKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape");
    std::string plugins = ReadValue(netscape, "Plugins");
    if (!plugins.empty()) {
      if (!install::EndsWithSeparator(plugins)) plugins += '\\';
      if (win::DirectoryExists(plugins)) install::AppendFolderIfNew(list, plugins);
    }
  }
}

void GetMozillaPluginDirs(FolderList& list) {
  WalkVersionSubkeys(list, "SOFTWARE\\mozilla.org\\Mozilla", "Plugins", false);
}

void GetFirefoxPluginDirs(FolderList& list) {
  WalkVersionSubkeys(list, "SOFTWARE\\Mozilla\\Mozilla Firefox", "Plugins", false);
}

}  // namespace qrvl::library

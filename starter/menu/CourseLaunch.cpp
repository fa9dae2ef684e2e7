#include "CourseLaunch.h"

#include <windows.h>
#include <shellapi.h>

#include "Registry.h"
#include "install/InstallRules.h"
#include "menu/LaunchRules.h"

namespace qrvl::starter {

std::string GetInternetExplorerExe() {
  // A value of another type than text is no usable registration.
  const win::RegistryText value =
      win::RegistryKey::Open(HKEY_CLASSES_ROOT, install::kInternetExplorerServerKey).ReadString("");
  return value.IsText() ? menu::CleanRegisteredProgram(value.Text) : std::string();
}

std::string FindAssociatedProgram(const std::string& document) {
  char result[1025] = {};  // the call writes at most MAX_PATH characters; the rest is spare
  const auto r = reinterpret_cast<INT_PTR>(::FindExecutableA(document.c_str(), "", result));
  if (r <= 32) return {};
  result[sizeof result - 1] = '\0';
  return result;
}

std::string LocateBrowser(const std::string& document) {
  std::string browser = GetInternetExplorerExe();
  if (browser.empty()) browser = FindAssociatedProgram(document);
  return browser;
}

bool StartBrowser(const std::string& browser, const std::string& parameters) {
  if (browser.empty()) return false;
  // Our own message tells the user; the shell shows none of its own.
  SHELLEXECUTEINFOA info{sizeof(info)};
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpFile = browser.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExA(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
}

}  // namespace qrvl::starter

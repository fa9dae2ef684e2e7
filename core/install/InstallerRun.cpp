#include "install/InstallerRun.h"

#include <algorithm>

#include "install/InstallRules.h"
#include "text/AnsiText.h"

namespace qrvl::install {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& folder) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& f) { return SameFolder(f, folder); });
}

}  // namespace

std::vector<std::string> InstallerFolderList(const std::string& ieDir, const std::string& operaDir,
                                             const std::vector<std::string>& netscapeDirs,
                                             const std::vector<std::string>& mozillaDirs) {
  std::vector<std::string> list;
  const auto add = [&](const std::string& f) {
    if (!f.empty()) AppendFolderIfNew(list, f);
  };
  add(ieDir);
  add(operaDir);
  for (const std::string& f : netscapeDirs) add(f);
  for (const std::string& f : mozillaDirs) add(f);
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return text::UpperAscii(a) < text::UpperAscii(b); });
  return list;
}

std::vector<InstallCall> PlanInstallRun(const std::vector<ListItem>& items, const std::string& ieDir,
                                        const std::string& operaDir, const std::vector<std::string>& netscapeDirs,
                                        const std::vector<std::string>& mozillaDirs) {
  std::vector<InstallCall> calls;
  InstallCall mozilla{Browser::Mozilla, {}}, netscape{Browser::Netscape, {}};
  for (const ListItem& item : items) {
    if (!item.Checked) continue;
    const std::string& f = item.Folder;
    const bool isIe = f == ieDir, isOpera = f == operaDir;  // exact, as the items were made from them
    if (isIe) calls.push_back({Browser::InternetExplorer, {ieDir}});
    if (isOpera) calls.push_back({Browser::Opera, {operaDir}});
    if (!isIe && !isOpera && Contains(mozillaDirs, f)) mozilla.Folders.push_back(f);
    if (!isIe && !isOpera && Contains(netscapeDirs, f)) netscape.Folders.push_back(f);
  }
  if (!mozilla.Folders.empty()) calls.push_back(mozilla);
  if (!netscape.Folders.empty()) calls.push_back(netscape);
  return calls;
}

std::string_view InstallFailureMessage(Browser browser, int code) {
  static constexpr std::string_view kMessages[4][5] = {
      {"Insufficient directory rights to install the software for Internet Explorer !",
       "Internet Explorer loaded ! Please close Internet Explorer and try again.",
       "Installed ActiveX for Internet Explorer is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Internet Explorer !", "Undefined error !"},
      {"Insufficient directory rights to install the software for Opera !",
       "Opera loaded ! Please close Opera and try again.",
       "Installed Plugin for Opera is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Opera !", "Undefined error !"},
      {"Insufficient directory rights to install the software for Mozilla !",
       "Mozilla loaded ! Please close Mozilla and try again.",
       "Installed Plugin for Mozilla is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Mozilla !", "Undefined error !"},
      {"Insufficient directory rights to install the software for Netscape !",
       "Netscape loaded ! Please close Netscape and try again.",
       "Installed Plugin for Netscape is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Netscape !", "Undefined error !"},
  };
  if (code > -1 || code < -5) return {};
  return kMessages[static_cast<int>(browser)][-code - 1];
}

bool ExecuteInstallRun(const std::vector<InstallCall>& calls, const std::function<CallResult(const InstallCall&)>& install,
                       const std::function<void(std::string_view, std::string_view)>& showError) {
  bool failed = false;
  for (const InstallCall& call : calls) {
    const CallResult r = install(call);
    if (!r.Succeeded) failed = true;
    if (failed) {
      const std::string_view message = InstallFailureMessage(call.Target, r.Code);
      if (!message.empty()) showError(kErrorTitle, message);
    }
  }
  return !failed;
}

}  // namespace qrvl::install

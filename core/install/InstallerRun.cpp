/*
 * Turns the discovered plug-in folders into what the installer shows and does, without any window.
 * InstallerFolderList builds the list the user checks, and PlanInstallRun maps the checked items
 * back to calls by comparing them with the same PluginFolders. ExecuteInstallRun makes each call
 * through a caller-supplied runner and turns each failure into a message via MessageAfterCall.
 */
#include "install/InstallerRun.h"

#include <algorithm>

#include "install/InstallRules.h"
#include "text/AnsiText.h"

namespace qrvl::install {
namespace {

// Case-insensitive membership by the AppendFolderIfNew rule, because an item can spell a Mozilla
// or Netscape folder differently from its list.
bool Contains(const std::vector<std::string>& list, const std::string& folder) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& f) { return SameFolder(f, folder); });
}

}  // namespace

std::vector<std::string> InstallerFolderList(const PluginFolders& found) {
  std::vector<std::string> list;
  const auto add = [&](const std::string& f) {
    if (!f.empty()) AppendFolderIfNew(list, f);
  };
  add(found.InternetExplorer);
  add(found.Opera);
  for (const std::string& f : found.Netscape) add(f);
  for (const std::string& f : found.Mozilla) add(f);
  // Comparing upper-cased copies puts "a:\Fx" before "C:\IE"; a plain byte comparison would put
  // "C:" first, since upper-case letters sort below lower-case ones.
  std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    return text::UpperAscii(a) < text::UpperAscii(b);
  });
  return list;
}

std::vector<InstallCall> PlanInstallRun(const std::vector<ListItem>& items, const PluginFolders& found) {
  std::vector<InstallCall> calls;
  // The batches gather folders over all items and are appended after the loop, so they follow
  // every Internet Explorer and Opera call, whatever the item order.
  InstallCall mozilla{Browser::Mozilla, {}}, netscape{Browser::Netscape, {}};
  for (const ListItem& item : items) {
    if (!item.Checked) continue;
    const std::string& f = item.Folder;
    // Exact comparisons: the items were made from these very strings.
    const bool isIe = f == found.InternetExplorer, isOpera = f == found.Opera;
    if (isIe) calls.push_back({Browser::InternetExplorer, {found.InternetExplorer}});
    if (isOpera) calls.push_back({Browser::Opera, {found.Opera}});
    // A folder on both the Mozilla and the Netscape list joins both batches in the item's
    // spelling: "d:\shared\plugins" also matches Netscape's "D:\Shared\Plugins".
    if (!isIe && !isOpera && Contains(found.Mozilla, f)) mozilla.Folders.push_back(f);
    if (!isIe && !isOpera && Contains(found.Netscape, f)) netscape.Folders.push_back(f);
  }
  if (!mozilla.Folders.empty()) calls.push_back(mozilla);
  if (!netscape.Folders.empty()) calls.push_back(netscape);
  return calls;
}

std::vector<InstallCall> PlanStartupInstall(const PluginFolders& found) {
  std::vector<InstallCall> calls;
  if (!found.InternetExplorer.empty()) calls.push_back({Browser::InternetExplorer, {found.InternetExplorer}});
  if (!found.Opera.empty()) calls.push_back({Browser::Opera, {found.Opera}});
  if (!found.Netscape.empty()) calls.push_back({Browser::Netscape, found.Netscape});
  if (!found.Mozilla.empty()) calls.push_back({Browser::Mozilla, found.Mozilla});
  return calls;
}

std::string_view InstallFailureMessage(Browser browser, InstallResult result) {
  // Rows follow the order of Browser and columns the codes -1 to -5, so the two enums and this
  // table must change together.
  static constexpr std::string_view kMessages[4][5] = {
      {"Insufficient directory rights to install the software for Internet Explorer !",
       "Internet Explorer loaded ! Please close Internet Explorer and try again.",
       "Installed ActiveX for Internet Explorer is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Internet Explorer !", kUndefinedError},
      {"Insufficient directory rights to install the software for Opera !",
       "Opera loaded ! Please close Opera and try again.",
       "Installed Plugin for Opera is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Opera !", kUndefinedError},
      {"Insufficient directory rights to install the software for Mozilla !",
       "Mozilla loaded ! Please close Mozilla and try again.",
       "Installed Plugin for Mozilla is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Mozilla !", kUndefinedError},
      {"Insufficient directory rights to install the software for Netscape !",
       "Netscape loaded ! Please close Netscape and try again.",
       "Installed Plugin for Netscape is newer than the version you are trying to install !",
       "Insufficient user rights to install the software for Netscape !", kUndefinedError},
  };
  const int code = static_cast<int>(result);
  if (code > -1 || code < -5) return {};
  // The column is -code - 1: TargetNotCreated (-1) reads column 0, and ActiveXOtherFailure (-5)
  // reads column 4, which is kUndefinedError for every browser.
  return kMessages[static_cast<int>(browser)][-code - 1];
}

std::string_view MessageAfterCall(Browser browser, InstallResult result, bool runFailed) {
  if (!runFailed) return {};
  const std::string_view message = InstallFailureMessage(browser, result);
  // A call can fail without a message of the table: the carried archive
  // missing or damaged, a version that cannot be compared. Without a message
  // the user would press "Install" and see nothing happen at all.
  if (message.empty() && result != InstallResult::Ok) return kUndefinedError;
  return message;
}

bool ExecuteInstallRun(const std::vector<InstallCall>& calls, const InstallCallRunner& install,
                       const FailureReport& report) {
  bool failed = false;
  for (const InstallCall& call : calls) {
    const InstallResult r = install(call);
    // The flag is set before the message is chosen, so the first failing call gets its own
    // message; it then stays set for the rest of the run.
    if (r != InstallResult::Ok) failed = true;
    // A later call that returns Ok shows nothing although the run has failed, since neither the
    // table nor the fallback has a message for Ok.
    const std::string_view message = MessageAfterCall(call.Target, r, failed);
    if (!message.empty() && report) report(kErrorTitle, message);
  }
  return !failed;
}

}  // namespace qrvl::install

// The install runs of both programs without any window: which folders the
// installer's list shows, which install calls a run makes with which folders
// (the installer's run over the checked items, the starter's silent update of
// every browser found), and which message follows each failed call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "install/InstallRules.h"

namespace qrvl::install {

enum class Browser { InternetExplorer, Opera, Mozilla, Netscape };

// The plug-in folders of the installed browsers, as discovery found them.
struct PluginFolders {
  std::string InternetExplorer;  // its "Plugins" folder; empty without Internet Explorer
  std::string Opera;             // empty without Opera
  std::vector<std::string> Netscape;
  std::vector<std::string> Mozilla;  // Mozilla's and Firefox's, one list

  bool Empty() const { return InternetExplorer.empty() && Opera.empty() && Netscape.empty() && Mozilla.empty(); }
};

// The folders of all discoveries as the list shows them: sorted without regard
// to case; of two folders equal but for case the first one found stays.
[[nodiscard]] std::vector<std::string> InstallerFolderList(const PluginFolders& found);

struct ListItem {
  std::string Folder;
  bool Checked = true;
};

struct InstallCall {
  Browser Target;
  std::vector<std::string> Folders;  // one folder for Internet Explorer and Opera
};

// The installer's run, in order: Internet Explorer and Opera where their items
// stand in the list, then the Mozilla batch, then the Netscape batch. Their
// own folders never go into a batch. Empty when nothing is checked.
[[nodiscard]] std::vector<InstallCall> PlanInstallRun(const std::vector<ListItem>& items, const PluginFolders& found);

// The starter's update at every start: every browser found, in the fixed order
// Internet Explorer, Opera, Netscape, Mozilla (with Firefox). Empty when
// nothing was found.
[[nodiscard]] std::vector<InstallCall> PlanStartupInstall(const PluginFolders& found);

// The table's message for a code, or empty for a code without one (0 included).
[[nodiscard]] std::string_view InstallFailureMessage(Browser browser, InstallResult code);

inline constexpr std::string_view kErrorTitle = "Error...";
inline constexpr std::string_view kNothingSelected = "Please select an item !";
inline constexpr std::string_view kInfoTitle = "Info...";
inline constexpr std::string_view kInstalled = "Quorvel Player installed.";
// Shown for a call that failed without a code of the table.
inline constexpr std::string_view kUndefinedError = "Undefined error !";

// A call's result is one InstallResult: it failed exactly when it is not Ok.
using InstallCallRunner = std::function<InstallResult(const InstallCall&)>;
using FailureReport = std::function<void(std::string_view title, std::string_view message)>;

// The message shown after a call once the run has failed, or empty for none:
// the table's message for the call's result; a call that failed with a result
// the table has no message for gets kUndefinedError, so no failure goes by
// without a word.
[[nodiscard]] std::string_view MessageAfterCall(Browser browser, InstallResult result, bool runFailed);

// Makes every call in order; after each one, once the run has failed, report
// (when given) gets that call's message. True when nothing failed.
[[nodiscard]] bool ExecuteInstallRun(const std::vector<InstallCall>& calls, const InstallCallRunner& install,
                                     const FailureReport& report);

}  // namespace qrvl::install

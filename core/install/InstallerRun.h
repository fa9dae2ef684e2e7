// The player installer's window logic without any window: which folders the
// list shows, which install calls a run makes with which folders, and which
// message follows each failed call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qrvl::install {

enum class Browser { InternetExplorer, Opera, Mozilla, Netscape };

// The folders of all discoveries as the list shows them: sorted without regard
// to case; of two folders equal but for case the first one found stays.
std::vector<std::string> InstallerFolderList(const std::string& ieDir, const std::string& operaDir,
                                             const std::vector<std::string>& netscapeDirs,
                                             const std::vector<std::string>& mozillaDirs);

struct ListItem {
  std::string Folder;
  bool Checked = true;
};

struct InstallCall {
  Browser Target;
  std::vector<std::string> Folders;  // one folder for Internet Explorer and Opera
};

// The calls of one run, in order: Internet Explorer and Opera where their items
// stand in the list, then the Mozilla batch, then the Netscape batch. Their
// own folders never go into a batch. Empty when nothing is checked.
std::vector<InstallCall> PlanInstallRun(const std::vector<ListItem>& items, const std::string& ieDir,
                                        const std::string& operaDir, const std::vector<std::string>& netscapeDirs,
                                        const std::vector<std::string>& mozillaDirs);

// The message for a failed call's code, or empty for a code without one.
std::string_view InstallFailureMessage(Browser browser, int code);

inline constexpr std::string_view kErrorTitle = "Error...";
inline constexpr std::string_view kNothingSelected = "Please select an item !";
inline constexpr std::string_view kInfoTitle = "Info...";
inline constexpr std::string_view kInstalled = "Quorvel Player installed.";

struct CallResult {
  bool Succeeded = true;
  int Code = 0;
};

// Runs the calls; after each one, once the run has failed, the message for
// that call's code is shown. True when nothing failed.
bool ExecuteInstallRun(const std::vector<InstallCall>& calls, const std::function<CallResult(const InstallCall&)>& install,
                       const std::function<void(std::string_view title, std::string_view message)>& showError);

}  // namespace qrvl::install

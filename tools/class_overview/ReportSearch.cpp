#include "ReportSearch.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "text/AnsiText.h"

namespace qrvl::classoverview {

namespace fs = std::filesystem;

namespace {

// Folders below folders below ...: deeper than this is no class folder.
constexpr int kDeepestFolder = 32;

bool IsReportName(const fs::path& path) { return text::UpperAscii(path.extension().string()) == ".QRVLRPT"; }

void Unreadable(FoundReports& found, const std::string& path, const std::string& reason) {
  found.Problems.push_back(UnreadFile{path, ReportProblem::Unreadable, reason, ""});
}

// A link to a folder is not followed: it may lead back up (a loop) or out of
// the class folder.
void SearchFolder(const fs::path& folder, int depth, FoundReports& found) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return Unreadable(found, folder.string(), "the folder cannot be read: " + ec.message());
  std::vector<fs::path> folders;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::file_status status = it->symlink_status(ec);
    if (!ec && fs::is_directory(status))
      folders.push_back(it->path());
    else if (IsReportName(it->path()))
      found.Reports.push_back(it->path().string());
  }
  if (ec) Unreadable(found, folder.string(), "the folder cannot be read to its end: " + ec.message());
  if (depth >= kDeepestFolder && !folders.empty()) {
    Unreadable(found, folder.string(),
               "its sub-folders lie deeper than " + std::to_string(kDeepestFolder) + " folders and are not searched");
    return;
  }
  for (const fs::path& sub : folders) SearchFolder(sub, depth + 1, found);
}

}  // namespace

FoundReports FindReports(const std::vector<std::string>& arguments) {
  FoundReports found;
  for (const std::string& argument : arguments) {
    std::error_code ec;
    const fs::file_status status = fs::status(argument, ec);
    if (fs::is_directory(status))
      SearchFolder(argument, 0, found);
    else
      found.Reports.push_back(argument);  // whatever it is, reading it says what is wrong
  }
  // A file named twice (on its own and in its folder) is one report.
  std::set<std::string> seen;
  std::vector<std::string> reports;
  std::sort(found.Reports.begin(), found.Reports.end());
  for (std::string& path : found.Reports) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    if (seen.insert(ec ? path : canonical.string()).second) reports.push_back(std::move(path));
  }
  found.Reports = std::move(reports);
  return found;
}

}  // namespace qrvl::classoverview

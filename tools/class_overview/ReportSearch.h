// The report files a command line names: files as given, folders searched
// (with their sub-folders) for files ending in .qrvlrpt, in any letter case.
#pragma once

#include <string>
#include <vector>

#include "ClassOverview.h"

namespace qrvl::classoverview {

struct FoundReports {
  std::vector<std::string> Reports;  // sorted, each file once
  std::vector<UnreadFile> Problems;  // names that are not there, folders that cannot be read
};

FoundReports FindReports(const std::vector<std::string>& arguments);

}  // namespace qrvl::classoverview

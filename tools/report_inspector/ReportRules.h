// What a sound report holds: "rehearsal.txt", the result files base_N (N
// from 100000 on, at most five per base), every entry encrypted, and the two
// report keys in the comment. The entries sorted by what they are, and the
// problems of a report against these rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportInspection.h"

namespace qrvl::reportinspector {

struct ResultEntryName {
  std::string Base;
  int Number = 0;
};
// base_N: N the decimal digits after the last underscore (at most nine), the base what comes before it.
std::optional<ResultEntryName> ParseResultEntryName(std::string_view name);

struct ResultBase {
  std::string Base;
  std::vector<const InspectedEntry*> Entries;  // by number
};

struct ReportContents {
  std::vector<const InspectedEntry*> Rehearsal;  // every entry of that name (one in a sound report)
  std::vector<ResultBase> Bases;                 // by base
  std::vector<const InspectedEntry*> Foreign;    // neither, in archive order
};
// Views into `inspection`, which must outlive them.
ReportContents SortEntries(const ReportInspection& inspection);

// The rehearsal list's entries (first part TAB second part), or nothing
// when "rehearsal.txt" is not there, cannot be read or is too large to list.
std::optional<std::vector<std::string>> RehearsalEntries(const ReportInspection& inspection);

// Every problem, one sentence each; none for a sound report.
std::vector<std::string> VerifyReport(const ReportInspection& inspection, const ReportContents& contents);

// True when `name` can be written as a file of that name into a folder on
// Linux and Windows alike: no folder part, no drive, no device name, no
// character Windows refuses, no trailing dot or blank.
bool IsSafeFileName(std::string_view name);

}  // namespace qrvl::reportinspector

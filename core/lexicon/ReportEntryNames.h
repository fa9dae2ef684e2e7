// Names of the result files that "S" stores in the report archive: base_N,
// N from 100000 upward, at most five per base.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrvl::lexicon {

inline constexpr int kFirstReportEntryNumber = 100000;
inline constexpr size_t kReportEntriesPerBase = 5;

struct ReportEntryName {
  std::string NameToAdd;
  std::string NameToDeleteFirst;  // the oldest entry of the base; empty: none
};

// From the archive's entry names: the entries named base + "_" + number. Their
// numbers, written in decimal, are sorted as text (numeric order while all have
// six digits); with five or more the first goes, and the new name takes the
// last number + 1. Entries whose rest after base + "_" is not a whole number
// (another base that begins the same way) are passed over.
ReportEntryName NextReportEntryName(std::string_view base, const std::vector<std::string>& entryNames);

// A base a course page may store its results under: the entry names it makes
// must be one plain file name wherever the report is read or unpacked (no
// folder part, no character Windows refuses in a name, no control character
// that would split the report's listing) and list as one line.
inline constexpr size_t kMaxStoredBaseBytes = 100;
bool IsStorableBase(std::string_view base);

}  // namespace qrvl::lexicon

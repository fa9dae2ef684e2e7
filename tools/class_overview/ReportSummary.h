// What the class overview takes from one saved report: the two keys, each
// exercise's result files (how many, and the newest one's date, size and
// first line) and the rehearsal list, or why the file cannot be counted.
//
// Only the directory and the rehearsal list are read whole; of each
// exercise's newest result only the first bytes are inflated, and the older
// results are not touched at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrvl::classoverview {

// A zip time stamp as one number that sorts by time: date << 16 | time.
using DosStampValue = uint32_t;

struct ExerciseSummary {
  std::string Base;      // the result files' name before "_N"
  uint32_t Results = 0;  // how many the report holds (the starter keeps five)
  DosStampValue Newest = 0;
  uint32_t NewestSize = 0;
  bool NewestIsText = false;  // its first bytes hold no control bytes but tab and line ends
  std::string FirstLine;      // of the newest, when text; cut at kFirstLineBytes
};

struct ReportSummary {
  std::string Key1;
  std::string Key2;
  std::vector<ExerciseSummary> Exercises;  // by base
  std::vector<std::string> Rehearsal;      // the list's items (first part TAB second part), blank lines left out
  DosStampValue LastActivity = 0;          // the newest entry of any kind
};

// How much of a newest result is inflated to find its first line, and how
// much of that line is kept.
inline constexpr size_t kFirstBytesRead = 512;
inline constexpr size_t kFirstLineBytes = 160;

enum class ReportProblem {
  None,
  NotAReport,     // no zip archive, or no report keys in its comment
  Damaged,        // its directory or an entry read here is damaged
  WrongPassword,  // nothing read here decrypts with the password
  Unreadable,     // the file itself cannot be read (missing, a folder, too large, ...)
  SameKeys,       // another file has the same keys and is newer
  TooMany,        // the overview's memory for report details is used up
};

// For the page and the CSV: "not a report", "damaged", ...
const char* ReportProblemName(ReportProblem problem);

struct ReportReading {
  ReportProblem Problem = ReportProblem::None;
  std::string Why;  // with a problem: what was found, for the reader
  ReportSummary Summary;
};

ReportReading ReadReportSummary(std::span<const uint8_t> archive, std::string_view password);

}  // namespace qrvl::classoverview

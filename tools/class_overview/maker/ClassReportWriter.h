// Saved reports made by the starter's own report writer (ReportArchive, over
// files in memory), for the overview's tests, the demo class and the
// benchmark: keys, rehearsal list and result files as a spec gives them,
// each result with its own time stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::classoverview::maker {

struct ResultSpec {
  std::string Base;
  std::string Content;
  lexicon::DosStamp Stamp;
};

struct ReportSpec {
  std::string Key1;
  std::string Key2;
  std::vector<std::pair<std::string, std::string>> Rehearsal;  // first and second part
  lexicon::DosStamp RehearsalStamp;
  // Stored in this order, numbered per base as the starter numbers them
  // (base_100000 on); of a base stored more than five times the starter
  // keeps the newest five, and so does this.
  std::vector<ResultSpec> Results;
  std::string Password{lexicon::kReportPassword};
  // The archive comment when it is not Key1 TAB Key2 (an archive that is no report).
  std::optional<std::string> Comment;
};

// The report file's bytes. `seed` makes the encryption headers, so the same
// spec and seed give the same bytes.
std::vector<uint8_t> WriteReport(const ReportSpec& spec, uint32_t seed = 1);

// A DOS stamp from a calendar date and time of day.
lexicon::DosStamp Stamp(int year, int month, int day, int hour, int minute);

}  // namespace qrvl::classoverview::maker

// Comma-separated values as spreadsheets write them: fields separated by
// commas, records by CR LF, LF or CR; a field in double quotes may hold
// commas, line ends and doubled quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"

namespace qrvl::lexiconbuilder {

struct CsvRecord {
  size_t Line = 0;  // where the record starts, from 1
  std::vector<std::string> Fields;
};

// Empty lines are skipped; a UTF-8 byte order mark at the start is dropped.
// Fails, with a message naming the line, for a quoted field that is not
// closed or is followed by something other than a comma or a line end.
tools::Outcome<std::vector<CsvRecord>> ParseCsv(std::string_view text);

}  // namespace qrvl::lexiconbuilder

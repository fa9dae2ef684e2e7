#include "lexicon/ReportEntryNames.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "text/AnsiText.h"

namespace qrvl::lexicon {

ReportEntryName NextReportEntryName(std::string_view base, const std::vector<std::string>& entryNames) {
  const std::string prefix = std::string(base) + "_";
  std::vector<std::pair<std::string, int>> numbers;  // as text, as number
  for (const std::string& name : entryNames) {
    int value = 0;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!text::TryParseInt32(std::string_view(name).substr(prefix.size()), value)) continue;
    numbers.emplace_back(std::to_string(value), value);
  }
  ReportEntryName result;
  if (numbers.empty()) {
    result.NameToAdd = prefix + std::to_string(kFirstReportEntryNumber);
    return result;
  }
  // Digits and a minus sign only: the text order is the same with or without regard to case.
  std::sort(numbers.begin(), numbers.end());
  if (numbers.size() >= kReportEntriesPerBase) result.NameToDeleteFirst = prefix + numbers.front().first;
  // 64 bits: the largest 32-bit number + 1 must not wrap to a negative name.
  result.NameToAdd = prefix + std::to_string(int64_t{numbers.back().second} + 1);
  return result;
}

}  // namespace qrvl::lexicon

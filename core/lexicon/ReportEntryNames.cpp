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

bool IsStorableBase(std::string_view base) {
  if (base.empty() || base.size() > kMaxStoredBaseBytes) return false;
  if (base == "." || base == ".." || base.front() == ' ') return false;
  for (const char c : base) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace qrvl::lexicon

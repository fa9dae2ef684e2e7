// The course's own texts: one entry per line of the CD's UI text file,
// addressed by line number from 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "menu/UiLines.h"

namespace qrvl::menu {

class UiTextTable {
 public:
  UiTextTable() = default;

  // Lines end at CR LF, a lone CR or a lone LF; reading stops at the first NUL.
  // A break at the very end adds no entry; a last line without one is an entry.
  static UiTextTable Parse(std::span<const uint8_t> bytes);

  // Entry n, or the empty string when n is out of range (negative included).
  const std::string& Text(int n) const;
  const std::string& Text(UiLine line) const { return Text(LineNumber(line)); }
  size_t Count() const { return lines_.size(); }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace qrvl::menu

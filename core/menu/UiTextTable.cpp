/*
 * Splits the UI text file's bytes into lines, keeping each line's bytes as they are, and hands the
 * lines out by number with an empty string as the fallback.
 */
#include "menu/UiTextTable.h"

namespace qrvl::menu {

UiTextTable UiTextTable::Parse(std::span<const uint8_t> bytes) {
  UiTextTable table;
  std::string line;
  bool pending = false;  // characters (or an empty line) seen since the last break
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t c = bytes[i];
    if (c == 0) break;
    if (c == '\r' || c == '\n') {
      table.lines_.push_back(std::move(line));
      line.clear();
      pending = false;
      // CR LF counts as one break, so it ends one line instead of adding an empty one.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(static_cast<char>(c));
    pending = true;
  }
  // Only a byte sets pending, so a last line without a break is kept, while a break at the very
  // end adds nothing.
  if (pending) table.lines_.push_back(std::move(line));
  return table;
}

const std::string& UiTextTable::Text(int n) const {
  // A function-local static lets callers asking out of range get a reference that outlives the
  // call.
  static const std::string empty;
  if (n < 0 || static_cast<size_t>(n) >= lines_.size()) return empty;
  return lines_[static_cast<size_t>(n)];
}

}  // namespace qrvl::menu

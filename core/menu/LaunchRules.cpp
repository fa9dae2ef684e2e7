/*
 * Builds the launch texts by joining strings: a registry program value without its enclosing
 * quotes, a quoted page argument, and messages made from UI lines.
 */
#include "menu/LaunchRules.h"

#include "text/AnsiText.h"

namespace qrvl::menu {

std::string CleanRegisteredProgram(std::string_view value) {
  std::string s = text::Trim(value);
  if (!s.empty()) {
    // Quotes become blanks, so the second Trim removes them; a lone quote gives empty.
    if (s.front() == '"') s.front() = ' ';
    if (s.back() == '"') s.back() = ' ';
  }
  return text::Trim(s);
}

std::string PageParameter(std::string_view page) { return " \"" + std::string(page) + "\""; }

std::string PageMissingMessage(std::string_view line8, std::string_view page) {
  return std::string(line8) + " (\"" + std::string(page) + "\")";
}

std::string Paragraphs(std::string_view first, std::string_view second) {
  return std::string(first) + "\r\n\r\n" + std::string(second);
}

}  // namespace qrvl::menu

/*
 * Turns version text from a file's version information into a comparable number.
 * NormalizeVersionText cleans the text, VersionToNumber splits it on dots and joins the parts as
 * decimal digits, and DecideByNumbers compares two results.
 */
#include "install/VersionRules.h"

#include "text/AnsiText.h"
#include "text/Hex.h"

namespace qrvl::install {
namespace {

// Minor and release: one character gets a leading zero, two stand as they
// are, anything else adds nothing.
void AppendTwoDigitPart(std::string& digits, std::string_view part) {
  if (part.size() == 1) {
    digits += '0';
    digits += part;
  } else if (part.size() == 2) {
    digits += part;
  }
}

// Takes the text before the next "." off rest; false when there is no ".".
bool TakeComponent(std::string_view& rest, std::string_view& component) {
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return false;
  component = rest.substr(0, dot);
  rest = rest.substr(dot + 1);
  return true;
}

std::optional<int32_t> ToNumber(const std::string& digits) {
  int value = 0;
  if (!text::TryParseInt32(digits, value)) return std::nullopt;
  return value;
}

}  // namespace

std::string NormalizeVersionText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') continue;
    out += c == ',' ? '.' : c;
  }
  return out;
}

std::optional<int32_t> VersionToNumber(std::string_view version) {
  std::string_view rest = version;
  std::string_view part;
  if (!TakeComponent(rest, part)) return 0;  // no "." at all
  std::string digits(part);
  if (!TakeComponent(rest, part)) return ToNumber(digits);
  AppendTwoDigitPart(digits, part);
  if (!TakeComponent(rest, part)) return ToNumber(digits);
  AppendTwoDigitPart(digits, part);
  if (!rest.empty()) {
    // The build is padded to three digits (9 gives 009, 16 gives 016); a build of four or more
    // characters adds nothing.
    if (rest.size() == 1)
      digits += "00";
    else if (rest.size() == 2)
      digits += "0";
    if (rest.size() <= 3) digits += rest;
  }
  return ToNumber(digits);
}

InstallDecision DecideByNumbers(int32_t installed, int32_t carried) {
  if (installed < carried) return InstallDecision::Install;
  if (installed == carried) return InstallDecision::UpToDate;
  return InstallDecision::InstalledIsNewer;
}

std::string VersionStringPath(uint16_t language, uint16_t codePage, std::string_view valueName) {
  // For example, language 0x0409 and code page 0x04B0 give "\StringFileInfo\040904B0\" followed by
  // the value name.
  return "\\StringFileInfo\\" + text::Hex(language, 4) + text::Hex(codePage, 4) + "\\" + std::string(valueName);
}

}  // namespace qrvl::install

/*
 * Turns report text and file paths into UTF-8 for display, escapes text for HTML and CSV, and
 * formats zip time stamps. ShownText is the base step: it maps each ANSI byte to a character and
 * writes control bytes as \xNN. ShownPath keeps valid UTF-8 names as they are on non-Windows
 * systems and sends other names through ShownText. HtmlText chains ShownText and EscapeHtml, so
 * escaping always runs on text that is already UTF-8.
 */
#include "OverviewText.h"

#include <cstdio>

#include "text/CodePages.h"
#include "text/Hex.h"
#include "text/Utf8.h"

namespace qrvl::classoverview {

namespace {

// Covers the C0 controls, DEL, and the whole C1 range 0x80 to 0x9F.
bool IsControl(char32_t c) { return c < 32 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string ShownText(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char b : ansi) {
    const char32_t c = text::AnsiToUnicode(b);
    // The escape is written from the original byte, not from the mapped code point.
    if (IsControl(c))
      out += "\\x" + text::Hex(static_cast<unsigned char>(b), 2);
    else
      text::AppendUtf8(out, c);
  }
  return out;
}

std::string ShownPath(std::string_view path) {
#ifdef _WIN32
  return ShownText(path);
#else
  // A name with any byte that is no UTF-8 (overlong forms such as C0 AF for
  // "/" among them) is shown as ANSI, whole: it was never UTF-8.
  std::string out;
  for (size_t i = 0; i < path.size();) {
    const text::Utf8Char c = text::ReadUtf8(path, i);
    // A byte that does not decode throws away what was built so far, and the whole path is shown
    // again as ANSI.
    if (c.Length == 0) return ShownText(path);
    // Only C0 controls are escaped here; DEL and C1 characters that decode as UTF-8 are passed
    // through.
    if (c.Code < 32)
      out += ShownText(path.substr(i, 1));
    else
      out += path.substr(i, c.Length);
    i += c.Length;
  }
  return out;
#endif
}

std::string EscapeHtml(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlText(std::string_view ansi) { return EscapeHtml(ShownText(ansi)); }

std::string CsvField(std::string_view utf8, bool guardFormula) {
  std::string field(utf8);
  // The apostrophe is added before the quoting test, so it ends up inside the quotes. For example,
  // -5,x becomes "'-5,x".
  if (guardFormula && !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
    field.insert(field.begin(), '\'');
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string StampText(DosStampValue stamp) {
  if (stamp == 0) return "";
  // The DOS date sits in the high 16 bits: year since 1980 in bits 9 to 15, month in bits 5 to 8,
  // day in bits 0 to 4. In the time, hours are bits 11 to 15 and minutes are bits 5 to 10; the
  // two-second field is dropped. For example, time 0x70A0 gives 14:05.
  const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63);
  return buffer;
}

}  // namespace qrvl::classoverview

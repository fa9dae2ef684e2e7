#include "OverviewText.h"

#include <cstdio>

#include "text/CodePages.h"
#include "text/Hex.h"
#include "text/Utf8.h"

namespace qrvl::classoverview {

namespace {


bool IsControl(char32_t c) { return c < 32 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string ShownText(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char b : ansi) {
    const char32_t c = text::AnsiToUnicode(b);
    if (IsControl(c))
      out += "\\x" + text::Hex(static_cast<unsigned char>(b), 2);
    else
      text::AppendUtf8(out, c);
  }
  return out;
}

#ifndef _WIN32
namespace {

// The length of the UTF-8 sequence at `s` (a character of 2 to 4 bytes, or
// an ASCII byte), 0 when the bytes there are not UTF-8.
size_t Utf8Length(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || n > s.size() || (n == 2 && b < 0xC2)) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace
#endif

std::string ShownPath(std::string_view path) {
#ifdef _WIN32
  return ShownText(path);
#else
  std::string out;
  for (size_t i = 0; i < path.size();) {
    const size_t n = Utf8Length(path.substr(i));
    if (n == 0) return ShownText(path);
    if (n == 1 && text::AnsiToUnicode(path[i]) < 32)
      out += ShownText(path.substr(i, 1));
    else
      out += path.substr(i, n);
    i += n;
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
  const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63);
  return buffer;
}

}  // namespace qrvl::classoverview

/*
 * Implements the 8-bit text helpers: trimming of every byte up to 32, ASCII-only upper-casing and
 * comparison, escaping of control bytes as \x with two hex digits, and strict parsing of a 32-bit
 * decimal.
 */
#include "text/AnsiText.h"

#include <charconv>
#include <cstdint>

#include "text/Hex.h"

namespace qrvl::text {

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Right first, then left on the trimmed copy; an all-blank string gives an empty one.
std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The cast keeps bytes 128 to 255 from counting as below 32 where char is signed.
bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

std::string EscapeControlBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (!IsControlByte(c)) {
      out += c;
      continue;
    }
    out += "\\x";
    AppendHexByte(out, static_cast<uint8_t>(c));
  }
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  // Sizes are compared first, so strings of unequal length never pay for the two upper-cased
  // copies.
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

bool TryParseInt32(std::string_view s, int& value) {
  if (s.empty()) return false;
  size_t start = (s[0] == '+') ? 1 : 0;  // from_chars takes '-' but not '+'
  if (start == s.size()) return false;
  int32_t v = 0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, v);
  // A trailing character or a value outside the 32-bit range fails, and value is then left as it
  // was.
  if (ec != std::errc() || ptr != last) return false;
  value = v;
  return true;
}

}  // namespace qrvl::text

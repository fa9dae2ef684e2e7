/*
 * Writes one code point as one to four UTF-8 bytes, and reads the sequence at a position. The lead
 * byte gives the sequence length and the first bits, each continuation byte adds six more, and the
 * result is refused if it is overlong, a surrogate or above U+10FFFF.
 */
#include "text/Utf8.h"

#include <cstdint>

namespace qrvl::text {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9: 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace qrvl::text

namespace qrvl::text {

namespace {

struct LeadByte {
  size_t Extra;    // continuation bytes that must follow
  char32_t Bits;   // the code point's bits the lead byte carries
  char32_t Least;  // the smallest code point of this length, against overlong forms
};

// False for a continuation byte (10xxxxxx) and for 0xF8 and above, since neither starts a
// sequence.
bool ReadLead(uint8_t b, LeadByte& lead) {
  if (b < 0x80)
    lead = {0, b, 0};
  else if ((b & 0xE0) == 0xC0)
    lead = {1, static_cast<char32_t>(b & 0x1F), 0x80};
  else if ((b & 0xF0) == 0xE0)
    lead = {2, static_cast<char32_t>(b & 0x0F), 0x800};
  else if ((b & 0xF8) == 0xF0)
    lead = {3, static_cast<char32_t>(b & 0x07), 0x10000};
  else
    return false;
  return true;
}

}  // namespace

Utf8Char ReadUtf8(std::string_view s, size_t pos) {
  LeadByte lead{};
  if (pos >= s.size() || !ReadLead(static_cast<uint8_t>(s[pos]), lead)) return {};
  // Extra bytes must follow the lead byte: with 2 bytes left from `pos` and Extra 2, the sequence
  // is cut off.
  if (s.size() - pos <= lead.Extra) return {};
  char32_t code = lead.Bits;
  for (size_t i = 1; i <= lead.Extra; ++i) {
    const auto next = static_cast<uint8_t>(s[pos + i]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong "C0 80" decodes to 0, which is below Least 0x80, so it is refused.
  if (code < lead.Least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, lead.Extra + 1};
}

}  // namespace qrvl::text

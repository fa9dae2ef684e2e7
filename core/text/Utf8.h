// UTF-8 in and out: what the tools print and write (pages, tables, messages)
// is UTF-8, whatever code page or UTF-16 the input came in, and the UTF-8
// they read (file names, lexicon sources) is checked by one reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrvl::text {

// Appends the UTF-8 form of one code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// One character read from UTF-8 text. Length is 0 when the bytes at the
// position are no UTF-8 (Code is then U+FFFD): a byte that cannot start a
// sequence, a missing continuation byte, a sequence cut off by the end, an
// overlong form, a surrogate, or a code above U+10FFFF.
struct Utf8Char {
  char32_t Code = U'\uFFFD';
  size_t Length = 0;
};

// The character that starts at `pos` (which must be before the end).
Utf8Char ReadUtf8(std::string_view s, size_t pos);

}  // namespace qrvl::text

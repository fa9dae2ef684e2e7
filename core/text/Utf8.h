// UTF-8 out of code points: what the tools print and write (pages, tables,
// messages) is UTF-8, whatever code page or UTF-16 the input came in.
#pragma once

#include <string>

namespace qrvl::text {

// Appends the UTF-8 form of one code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace qrvl::text

// Small text helpers over 8-bit strings of the system code page.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::text {

// Blanks are every character with a code up to 32: blank, tab, control characters.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Upper-cases the letters a to z only; every other byte stays as it is.
std::string UpperAscii(std::string_view s);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Control bytes (below 32, and 127) written as \xNN, every other byte as it
// is: foreign text (names read from a file) made safe to show on a terminal.
bool IsControlByte(char c);
std::string EscapeControlBytes(std::string_view s);

// Whole decimal number as a 32-bit signed integer: optional sign, digits, nothing else.
bool TryParseInt32(std::string_view s, int& value);

}  // namespace qrvl::text

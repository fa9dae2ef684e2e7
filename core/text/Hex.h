// Hexadecimal digits in the texts we show and the fixtures we write: escapes
// of control bytes (\xHH), CRCs, JPEG markers, code points, version-resource
// paths, byte strings handed to other programs. printf's %X would do for
// numbers, but bytes held in chars need the cast to unsigned each time, and
// escapes and byte strings are built up piece by piece: one owner for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qrvl::text {

enum class HexCase { Upper, Lower };

// Upper-case digits of `value`, at least `minDigits` of them with zeros in
// front, and at least one: what printf's "%0<minDigits>X" prints.
std::string Hex(uint32_t value, size_t minDigits);

// Two digits of one byte appended to `out`.
void AppendHexByte(std::string& out, uint8_t value, HexCase letters = HexCase::Upper);

// Two digits per byte, nothing between ("48c3a9", as Python's bytes.hex()).
std::string HexBytes(std::span<const uint8_t> bytes, HexCase letters = HexCase::Upper);
std::string HexBytes(std::string_view bytes, HexCase letters = HexCase::Upper);

// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

}  // namespace qrvl::text

/*
 * Turns numbers and bytes into hex text and reads single hex digits back, all through one digit
 * table that uses only the low four bits of its argument.
 */
#include "text/Hex.h"

namespace qrvl::text {

namespace {

char Digit(unsigned value, HexCase letters) {
  return (letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

}  // namespace

std::string Hex(uint32_t value, size_t minDigits) {
  std::string digits;
  // Do-while so that zero still gives "0"; digits go in at the front, lowest first, e.g. 0xE9 with
  // minimum 4 gives "E9" and then "00E9".
  do {
    digits.insert(digits.begin(), Digit(value, HexCase::Upper));
    value >>= 4;
  } while (value != 0);
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return digits;
}

void AppendHexByte(std::string& out, uint8_t value, HexCase letters) {
  // High four bits first, then the low four, which Digit masks out of the whole byte.
  out += Digit(value >> 4, letters);
  out += Digit(value, letters);
}

std::string HexBytes(std::span<const uint8_t> bytes, HexCase letters) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (uint8_t b : bytes) AppendHexByte(out, b, letters);
  return out;
}

std::string HexBytes(std::string_view bytes, HexCase letters) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (char c : bytes) AppendHexByte(out, static_cast<uint8_t>(c), letters);
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace qrvl::text

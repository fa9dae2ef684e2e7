/*
 * Checks the hex helpers: Hex pads to a minimum digit count but never cuts a longer value,
 * HexBytes writes two digits per byte in either letter case, and HexDigitValue reads every such
 * digit back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/Hex.h"

using namespace qrvl::text;

namespace {

TEST(Hex, PadsToTheMinimumAndGrowsPastIt) {
  struct Case {
    uint32_t value;
    size_t minDigits;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "0"},
      {0, 2, "00"},
      {0x1B, 2, "1B"},
      {0xD8, 2, "D8"},
      {0xABC, 4, "0ABC"},
      {0xE9, 4, "00E9"},
      {0x10FFFF, 4, "10FFFF"},
      {0xCBF43926, 8, "CBF43926"},
      {0x7, 8, "00000007"},
      {0xFFFFFFFF, 2, "FFFFFFFF"},
  };
  // The minimum is only a floor: 0xFFFFFFFF with 2 still gives all eight digits, and 0 with 0
  // still gives one digit.
  for (const Case& c : cases) EXPECT_EQ(Hex(c.value, c.minDigits), c.text) << c.value << " " << c.minDigits;
}

TEST(HexBytes, CharsAboveSeventyFAreNotSignExtended) {
  // Bytes 0x80 and up must come out as two digits each, not as a widened negative char.
  EXPECT_EQ(HexBytes(std::string("A\x1b\x80\xe9\xff", 5)), "411B80E9FF");
  EXPECT_EQ(HexBytes(std::string("A\x1b\x80\xe9\xff", 5), HexCase::Lower), "411b80e9ff");
  EXPECT_EQ(HexBytes(std::vector<uint8_t>{0x00, 0xAB}), "00AB");
  EXPECT_EQ(HexBytes(std::string_view()), "");

  std::string appended = "\\x";
  AppendHexByte(appended, 0x7F);
  EXPECT_EQ(appended, "\\x7F");
}

TEST(HexDigitValue, EveryByteComesBackFromItsDigits) {
  for (int b = 0; b < 256; ++b) {
    for (HexCase letters : {HexCase::Upper, HexCase::Lower}) {
      const std::string digits = HexBytes(std::string(1, static_cast<char>(b)), letters);
      ASSERT_EQ(digits.size(), 2u);
      // High digit times 16 plus low digit must rebuild the byte, e.g. "E9" gives 14*16+9 = 233.
      EXPECT_EQ(HexDigitValue(digits[0]) * 16 + HexDigitValue(digits[1]), b) << digits;
    }
  }
  // The neighbours of the digit ranges are no digits.
  for (char c : {'/', ':', '@', 'G', '`', 'g', ' ', 'x', '\0', '\xff'}) EXPECT_EQ(HexDigitValue(c), -1) << int(c);
}

}  // namespace

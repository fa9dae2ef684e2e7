/*
 * Checks the text code page helpers: OEM to ANSI conversion against a table of byte pairs, its
 * inverse over all 256 bytes, ANSI upper-casing and case-blind comparison, and ANSI to Unicode
 * mapping and back.
 */
#include <gtest/gtest.h>

#include "text/CodePages.h"

using namespace qrvl::text;

namespace {

char C(int b) { return static_cast<char>(b); }
// Reads a char as 0 to 255, so bytes above 0x7F compare with the table's int values rather than as
// negative numbers.
int U(char c) { return static_cast<unsigned char>(c); }

}  // namespace

TEST(CodePages, OemToAnsiFollowsTheCharts) {
  struct Case {
    int oem;
    int ansi;
    const char* what;
  };
  const Case cases[] = {
      {0x41, 0x41, "ASCII"},
      {0x00, 0x00, "zero"},
      {0x1A, 0x1A, "control code"},
      {0x7F, 0x7F, "delete"},
      {0x80, 0xC7, "C cedilla"},
      {0x81, 0xFC, "u diaeresis"},
      {0x82, 0xE9, "e acute"},
      {0x85, 0xE0, "a grave"},
      {0x89, 0xEB, "e diaeresis"},
      {0x8E, 0xC4, "A diaeresis"},
      {0x98, 0xFF, "y diaeresis"},
      {0x9C, 0xA3, "pound"},
      {0x9F, 0x83, "florin"},
      {0xA4, 0xF1, "n tilde"},
      {0xB7, 0xC0, "A grave"},
      {0xD0, 0xF0, "eth"},
      {0xE1, 0xDF, "sharp s"},
      {0xE6, 0xB5, "micro"},
      {0xF0, 0xAD, "soft hyphen"},
      {0xFF, 0xA0, "no-break space"},
      {0xD5, 'i', "dotless i"},
      {0xC4, '-', "box horizontal"},
      {0xB3, '|', "box vertical"},
      {0xC5, '+', "box cross"},
      {0xCD, '=', "double horizontal"},
      {0xDB, '#', "full block"},
      {0xF2, '_', "double low line"},
  };
  for (const Case& c : cases) EXPECT_EQ(U(OemToAnsiChar(C(c.oem))), c.ansi) << c.what;
  // The whole-string form maps byte by byte: each 0x82 becomes 0xE9, as the single-byte case for e
  // acute expects, and ASCII bytes are kept.
  EXPECT_EQ(OemToAnsi("A,\x82t\x82,\x9a"), "A,\xe9t\xe9,\xdc");
}

TEST(CodePages, AnsiToOemIsTheExactInverse) {
  // Every ANSI character that 850 has goes there and back unchanged.
  for (int b = 0; b < 256; ++b) {
    char oem = 0;
    const bool has = AnsiToOemChar(C(b), oem);
    // Only 0x80 to 0x9F lack an OEM counterpart, except 0x83, which the chart above reaches from
    // OEM 0x9F.
    const bool missing = b >= 0x80 && b <= 0x9F && b != 0x83;
    EXPECT_EQ(has, !missing) << b;
    if (has) {
      EXPECT_EQ(U(OemToAnsiChar(oem)), b) << b;
    } else {
      EXPECT_EQ(oem, '?') << b;
    }
  }
  // Every OEM byte that is not a look-alike goes there and back unchanged.
  for (int o = 0; o < 256; ++o) {
    const char ansi = OemToAnsiChar(C(o));
    // OEM bytes that become ASCII substitutes, such as box pieces turning into '-', cannot come
    // back, because ASCII maps to itself.
    const bool lookAlike = o >= 0x80 && U(ansi) < 0x80;
    char back = 0;
    if (!lookAlike) {
      ASSERT_TRUE(AnsiToOemChar(ansi, back)) << o;
      EXPECT_EQ(U(back), o) << o;
    }
  }
  std::string oem;
  EXPECT_TRUE(AnsiToOem("caf\xe9,\xc4", oem));
  EXPECT_EQ(oem, "caf\x82,\x8e");
  // A failed conversion still fills the output, with '?' in place of the byte that has no OEM
  // form.
  EXPECT_FALSE(AnsiToOem("\x80 5", oem));  // euro sign
  EXPECT_EQ(oem, "? 5");
}

TEST(CodePages, UpperCaseByAnsiRules) {
  struct Case {
    int in;
    int out;
    const char* what;
  };
  const Case cases[] = {
      {'a', 'A', "a"},         {'z', 'Z', "z"},          {'A', 'A', "A"},         {'{', '{', "brace"},
      {0xE0, 0xC0, "a grave"}, {0xE9, 0xC9, "e acute"},  {0xFE, 0xDE, "thorn"},   {0xFF, 0x9F, "y diaeresis"},
      {0x9A, 0x8A, "s caron"}, {0x9C, 0x8C, "oe"},       {0x9E, 0x8E, "z caron"}, {0xDF, 0xDF, "sharp s"},
      {0xB5, 0xB5, "micro"},   {0xF7, 0xF7, "division"}, {0x83, 0x83, "florin"},  {0xC0, 0xC0, "A grave"},
      {0x8A, 0x8A, "S caron"},
  };
  for (const Case& c : cases) EXPECT_EQ(U(UpperAnsiChar(C(c.in))), c.out) << c.what;
  for (int b = 0; b < 256; ++b) {
    const char up = UpperAnsiChar(C(b));
    EXPECT_EQ(UpperAnsiChar(up), up) << b;  // upper case is a fixed point
  }
  EXPECT_EQ(UpperAnsi("\xe9\xe9n d\xfbr"), "\xc9\xc9N D\xdbR");
}

TEST(CodePages, EqualityIgnoringAnsiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Sharp s is not expanded to SS and accents are not folded, so only one-to-one ANSI case pairs
  // count as equal.
  const Case cases[] = {
      {"huis", "HUIS", true},
      {"\xe9\xe9n", "\xc9\xc9N", true},  // één / ÉÉN
      {"\xff", "\x9f", true},            // ÿ / Ÿ
      {"stra\xdf"
       "e",
       "STRASSE", false},
      {"huis", "huizen", false},
      {"e", "\xe9", false},  // no folding of accents
      {"a\tb", "A\tB", true},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualsIgnoreAnsiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(CodePages, AnsiAndUnicode) {
  struct Case {
    char32_t code;
    bool has;
    int ansi;
  };
  // In these cases, code point 0x81 maps to byte 0x81 while 0x80 gets no byte, and byte 0x80
  // belongs to 0x20AC instead.
  const Case cases[] = {{U'A', true, 'A'},    {0x20AC, true, 0x80}, {0x0160, true, 0x8A}, {0x0178, true, 0x9F},
                        {0x00E9, true, 0xE9}, {0x0081, true, 0x81}, {0x0080, false, 0},   {0x0100, false, 0},
                        {0x2500, false, 0},   {0x1F600, false, 0}};
  for (const Case& c : cases) {
    char ansi = 0;
    EXPECT_EQ(UnicodeToAnsi(c.code, ansi), c.has) << std::hex << uint32_t(c.code);
    if (c.has) {
      EXPECT_EQ(U(ansi), c.ansi) << std::hex << uint32_t(c.code);
    }
  }
  // Every byte must survive ANSI to Unicode and back, so AnsiToUnicode must give each byte a code
  // point that UnicodeToAnsi accepts.
  for (int b = 0; b < 256; ++b) {
    char back = 0;
    ASSERT_TRUE(UnicodeToAnsi(AnsiToUnicode(C(b)), back)) << b;
    EXPECT_EQ(U(back), b) << b;
  }
}

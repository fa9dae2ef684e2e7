/*
 * Checks the byte-string helpers: trimming of codes up to 32, upper-casing and case-insensitive
 * comparison that touch only a to z, strict 32-bit integer parsing, and escaping of control bytes
 * as \xNN. Bytes above 127 must pass through trimming, upper-casing and escaping unchanged.
 */
#include <gtest/gtest.h>

#include "text/AnsiText.h"

using namespace qrvl::text;

TEST(AnsiText, TrimRemovesEveryCodeUpTo32) {
  // Tab, 0x01, CR and LF are trimmed just like blanks, so the cut is by code value, not by
  // whitespace class.
  EXPECT_EQ(Trim(std::string(" \t\x01huis\r\n ")), "huis");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  // Bytes above 127 are text in the system code page, not blanks.
  EXPECT_EQ(Trim("\xe9t\xe9"), "\xe9t\xe9");
}

TEST(AnsiText, UpperAsciiTouchesOnlyAtoZ) {
  EXPECT_EQ(UpperAscii("qv_frans1 \xe9"), "QV_FRANS1 \xe9");
  EXPECT_TRUE(EqualsIgnoreAsciiCase("Users", "uSERS"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("abc", "abcd"));
}

TEST(AnsiText, ParseInt32) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Parsing is all or nothing: a leading blank, a trailing letter, a bare sign or a value one
  // above 2147483647 makes it fail.
  const Case cases[] = {
      {"0", true, 0},
      {"12", true, 12},
      {"-5", true, -5},
      {"+7", true, 7},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"12a", false, 0},
      {" 12", false, 0},
      {"+", false, 0},
  };
  for (const Case& c : cases) {
    int v = 0;
    EXPECT_EQ(TryParseInt32(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(AnsiText, EscapeControlBytesLeavesTextAndHighBytes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"huis", "huis"},
      {"a\tb\r\n", "a\\x09b\\x0D\\x0A"},
      {std::string("nul\0!", 5), "nul\\x00!"},
      {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
      {"caf\xe9 \x80\xff", "caf\xe9 \x80\xff"},  // ANSI letters and high bytes stay
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.in), c.out) << c.out;
  EXPECT_TRUE(IsControlByte('\x1f'));
  EXPECT_FALSE(IsControlByte(' '));
  EXPECT_FALSE(IsControlByte('\x80'));
}

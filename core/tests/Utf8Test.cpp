/*
 * Checks the UTF-8 reader and writer: each code point round-trips with its byte length, and every
 * malformed or overlong sequence, surrogate or value above U+10FFFF reads as length 0 with U+FFFD.
 * Reading never runs past the end of the given view.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/Utf8.h"

using namespace qrvl::text;

namespace {

TEST(Utf8, ReadsEachValidLengthAndWritesItBack) {
  // The values sit at the edges of the one-, two-, three- and four-byte forms, e.g. U+7F and U+80,
  // U+7FF and U+800, U+FFFF and U+10000.
  for (const char32_t code : {U'\0', U'A', U'\x7F', U'\x80', U'é', U'\x7FF', U'\x800', U'€', U'\xFFFD', U'\xFFFF',
                              U'\x10000', U'\x1F600', U'\x10FFFF'}) {
    std::string bytes;
    AppendUtf8(bytes, code);
    const Utf8Char read = ReadUtf8(bytes, 0);
    EXPECT_EQ(read.Code, code);
    EXPECT_EQ(read.Length, bytes.size()) << static_cast<uint32_t>(code);
  }
}

TEST(Utf8, RefusesWhatIsNoUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"continuation byte alone", "\x80"},
      {"lead byte never used", "\xF8\x88\x80\x80\x80"},
      {"0xFF", "\xFF"},
      {"overlong slash in two bytes", "\xC0\xAF"},
      {"overlong NUL in two bytes", "\xC1\x80"},
      {"overlong in three bytes", "\xE0\x80\xAF"},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF"},
      {"high surrogate", "\xED\xA0\x80"},
      {"low surrogate", "\xED\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"two of three bytes, then the end", "\xE2\x82"},
      {"lead byte at the end", "\xC3"},
      {"ASCII where a continuation byte belongs",
       "\xC3"
       "A"},
      {"a new lead byte where a continuation byte belongs", "\xE2\x82\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    const Utf8Char read = ReadUtf8(c.bytes, 0);
    // Length 0 marks the failure; the code U+FFFD alone could not, since that character is itself
    // valid.
    EXPECT_EQ(read.Length, 0u) << c.name;
    EXPECT_EQ(read.Code, U'\xFFFD') << c.name;
  }
}

TEST(Utf8, ReadsAtAPositionAndNeverPastTheEnd) {
  // Offsets: a at 0, é at 1-2, € at 3-5.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC";
  EXPECT_EQ(ReadUtf8(text, 1).Code, U'é');
  EXPECT_EQ(ReadUtf8(text, 3).Code, U'€');
  EXPECT_EQ(ReadUtf8(text, 3).Length, 3u);
  EXPECT_EQ(ReadUtf8(text, 2).Length, 0u);  // inside a character
  EXPECT_EQ(ReadUtf8(text, text.size()).Length, 0u);
  // The view ends inside the euro sign though the string goes on.
  EXPECT_EQ(ReadUtf8(std::string_view(text).substr(0, 5), 3).Length, 0u);
}

}  // namespace

/*
 * Checks percent decoding, which undoes exactly one level of %XX and refuses a short, non-hex or
 * %00 escape, and percent encoding, which keeps the unreserved characters plus any named extras
 * and writes the rest as %XX with capital digits.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "text/PercentEncoding.h"

using namespace qrvl::text;

TEST(PercentDecode, DecodesAndRefusesWhatIsMalformed) {
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  };
  const Case cases[] = {
      {"plain", true, "plain"}, {"a%20b", true, "a b"}, {"%2e%2E", true, ".."}, {"%5c", true, "\\"},
      {"a+b", true, "a+b"},     {"%e9", true, "\xe9"},  {"%", false, ""},       {"%4", false, ""},
      {"ab%", false, ""},       {"%zz", false, ""},     {"%g0", false, ""},     {"%00", false, ""},
      {"x%2", false, ""},       {"%252e", true, "%2e"},  // one decoding only
  };
  for (const Case& c : cases) {
    // Preset so that a success must overwrite it; on failure the output is not checked.
    std::string out = "unchanged";
    EXPECT_EQ(PercentDecode(c.in, out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(PercentEncode, RoundTripsEveryByteButZero) {
  std::string all;
  // Bytes 1 to 255 only, since the decoder refuses %00.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string encoded = PercentEncode(all, "/");
  for (const char c : encoded)
    EXPECT_TRUE(c == '%' || c == '/' || isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                c == '~');
  std::string back;
  ASSERT_TRUE(PercentDecode(encoded, back));
  EXPECT_EQ(back, all);
}

TEST(PercentEncode, KeepsOnlyWhatItIsToldBesideTheUnreserved) {
  EXPECT_EQ(PercentEncode("a/b c~%.wav"), "a%2Fb%20c~%25.wav");
  EXPECT_EQ(PercentEncode("a/b c~%.wav", "/"), "a/b%20c~%25.wav");
  EXPECT_EQ(PercentEncode("\xe9\\:", "/"), "%E9%5C%3A");
  EXPECT_EQ(PercentEncode(""), "");
}

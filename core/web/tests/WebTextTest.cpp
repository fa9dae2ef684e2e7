#include <gtest/gtest.h>

#include "web/WebText.h"

using namespace qrvl::web;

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
    std::string out = "unchanged";
    EXPECT_EQ(PercentDecode(c.in, out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(QueryValue, FindsTheFirstOfTheName) {
  std::string v;
  EXPECT_TRUE(QueryValue("token=abc&next=%2FWeb%2Fp.html", "next", v));
  EXPECT_EQ(v, "/Web/p.html");
  EXPECT_TRUE(QueryValue("a=1&a=2", "a", v));
  EXPECT_EQ(v, "1");
  EXPECT_TRUE(QueryValue("xa=1&a=", "a", v));
  EXPECT_EQ(v, "");
  EXPECT_FALSE(QueryValue("ab=1", "a", v));
  EXPECT_FALSE(QueryValue("a", "a", v));
  EXPECT_FALSE(QueryValue("a=%zz", "a", v));
  EXPECT_FALSE(QueryValue("", "a", v));
}

TEST(PercentEncodePath, RoundTripsEveryByteButZero) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string encoded = PercentEncodePath(all);
  for (const char c : encoded)
    EXPECT_TRUE(c == '%' || c == '/' || isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                c == '~');
  std::string back;
  ASSERT_TRUE(PercentDecode(encoded, back));
  EXPECT_EQ(back, all);
}

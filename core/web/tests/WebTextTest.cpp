/*
 * Tests QueryValue: the first pair whose whole name matches wins and its value is percent-decoded.
 * An empty value still counts, while a missing = or a bad escape fails.
 */
#include <gtest/gtest.h>

#include "web/WebText.h"

using namespace qrvl::web;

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

/*
 * Tests ParseWebPlayerMarker, which reads the Practice and Test pages from the WebPlayer section
 * and records each bad or missing value as a problem naming its key.
 */
#include <gtest/gtest.h>

#include "web/WebPlayerMarker.h"

using namespace qrvl::web;

TEST(WebPlayerMarker, ReadsBothPages) {
  std::vector<MarkerProblem> problems;
  // Accepted here: a ; comment, CRLF endings, a padded section name in other case, keys in any
  // case, and padded values. The Practice key in another section is ignored.
  const WebPlayerMarker m = ParseWebPlayerMarker(
      "; course marker\r\n[Other]\r\nPractice=x.html\r\n[ webplayer ]\r\n practice = Web/practice.html \r\n"
      "TEST=Web/test.html\r\n",
      problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(m.Practice, "Web/practice.html");
  EXPECT_EQ(m.Test, "Web/test.html");
}

TEST(WebPlayerMarker, NamesEachProblem) {
  struct Case {
    const char* text;
    size_t problems;
    const char* firstKey;
  };
  const Case cases[] = {
      {"", 2, ""},
      {"[WebPlayer]\n", 1, "Practice"},
      {"[WebPlayer]\nPractice=../outside.html\n", 1, "Practice"},
      {"[WebPlayer]\nPractice=C:/x.html\n", 1, "Practice"},
      {"[WebPlayer]\nPractice=Web\\p.html\n", 1, "Practice"},
      {"[WebPlayer]\nPractice=/Web/p.html\n", 1, "Practice"},
      {"[WebPlayer]\nPractice=Web/%2e%2e/p.html\n", 1, "Practice"},
      {"[WebPlayer]\nPractice=Web/p.html\nTest=Web/\n", 1, "Test"},
      {"[WebPlayer]\nPractice=Web/p.html\nTest=CON\n", 1, "Test"},
  };
  for (const Case& c : cases) {
    std::vector<MarkerProblem> problems;
    (void)ParseWebPlayerMarker(c.text, problems);
    // ASSERT ends the case before problems[0] is read if the count is wrong.
    ASSERT_EQ(problems.size(), c.problems) << c.text;
    EXPECT_EQ(problems[0].Key, c.firstKey) << c.text;
  }
}

/*
 * Checks the launch texts: a registered program path loses surrounding blanks and a quote at
 * either end, and the blanks inside the quotes are trimmed too; the page path is quoted behind a
 * blank.
 */
#include <gtest/gtest.h>

#include "menu/LaunchRules.h"

using namespace qrvl::menu;

TEST(LaunchRules, RegisteredProgramLosesItsQuotes) {
  struct Case {
    const char* value;
    const char* program;
  };
  const Case cases[] = {
      {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\"", "C:\\Program Files\\Internet Explorer\\iexplore.exe"},
      {"  C:\\IE\\iexplore.exe \r\n", "C:\\IE\\iexplore.exe"},  // no quotes: only trimmed
      {"C:\\IE\\iexplore.exe\"", "C:\\IE\\iexplore.exe"},       // closing quote alone
      {"\"C:\\IE\\iexplore.exe", "C:\\IE\\iexplore.exe"},
      {" \" C:\\IE\\x.exe \" ", "C:\\IE\\x.exe"},
      {"\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanRegisteredProgram(c.value), c.program) << c.value;
}

TEST(LaunchRules, PageTexts) {
  EXPECT_EQ(PageParameter("D:\\content\\test\\start.html"), " \"D:\\content\\test\\start.html\"");
  EXPECT_EQ(PageMissingMessage("Not found", "D:\\x.html"), "Not found (\"D:\\x.html\")");
  // Paragraphs are separated by an empty line, that is two CR LF pairs.
  EXPECT_EQ(Paragraphs("a", "b"), "a\r\n\r\nb");
}

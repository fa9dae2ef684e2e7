/*
 * Tests RehearsalList. Add and Remove take two parts that are stored as one tab-joined line and
 * compared regardless of ANSI letter case. LoadFileText splits text at CR, LF or CRLF, and
 * FileText writes CRLF after each entry. CommaText and RehearsalListReply produce the quoted comma
 * list that the lexicon window receives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexicon/RehearsalList.h"

using namespace qrvl::lexicon;

using Lines = std::vector<std::string>;

namespace {

// Loads text into a fresh list.
RehearsalList Loaded(std::string_view text) {
  RehearsalList list;
  list.LoadFileText(text);
  return list;
}

}  // namespace

// Add returns false if an equal line already exists. Equality is judged on the whole joined line,
// so ("huis\thouse", "") becomes "huis\thouse\t" and counts as new.
TEST(RehearsalList, AddKeepsOrderAndNoDuplicatesIgnoringAnsiCase) {
  RehearsalList list;
  EXPECT_TRUE(list.Add("huis", "house"));
  EXPECT_TRUE(list.Add("\xe9\xe9n", "one"));
  EXPECT_FALSE(list.Add("HUIS", "House"));     // the same entry in other letter case
  EXPECT_FALSE(list.Add("\xc9\xc9N", "ONE"));  // ÉÉN / één
  EXPECT_TRUE(list.Add("huis", "home"));
  EXPECT_TRUE(list.Add("huis\thouse", ""));  // other parts, though the same letters
  EXPECT_EQ(list.Entries(), (Lines{"huis\thouse", "\xe9\xe9n\tone", "huis\thome", "huis\thouse\t"}));
}

TEST(RehearsalList, RemoveDeletesTheFirstEqualEntryOnly) {
  RehearsalList list = Loaded("a\tb\r\nc\td\r\nA\tB\r\n");  // a saved list may hold duplicates
  EXPECT_FALSE(list.Remove("x", "y"));
  EXPECT_EQ(list.Entries().size(), 3u);
  // Case is ignored, and only the first of the two equal lines goes, which leaves "A\tB" for the
  // next call.
  EXPECT_TRUE(list.Remove("a", "B"));
  EXPECT_EQ(list.Entries(), (Lines{"c\td", "A\tB"}));
  EXPECT_TRUE(list.Remove("A", "b"));
  EXPECT_EQ(list.Entries(), (Lines{"c\td"}));
}

// CR followed by LF is one line end, and any other CR or LF ends a line on its own. A final line
// end adds no empty line, and empty text gives no entries.
TEST(RehearsalList, FileLines) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"a\tb\r\nc\td\r\n", {"a\tb", "c\td"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR are two line ends
      {"", {}},
      {"\r\n", {""}},
      {" \r\n", {" "}},
      {"only", {"only"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Loaded(c.text).Entries(), c.lines) << c.text;

  RehearsalList list;
  list.Add("a", "b");
  list.Add("", "");
  // An entry with both parts empty still writes its tab.
  EXPECT_EQ(list.FileText(), "a\tb\r\n\t\r\n");
  EXPECT_EQ(Loaded(list.FileText()).Entries(), list.Entries());
  EXPECT_EQ(RehearsalList().FileText(), "");
  // A new list file holds one blank line, which loads as the single entry " ".
  EXPECT_EQ(NewRehearsalFileText(), " \r\n");
}

// An entry is quoted when it holds a tab, quote, comma, control byte or blank; quotes inside are
// doubled. A lone empty entry is quoted, but an empty one among others is not (",a"). High bytes
// such as cp1252 letters stay bare.
TEST(RehearsalList, CommaText) {
  struct Case {
    Lines entries;
    std::string text;
  };
  const Case cases[] = {
      {{"a\tb", "c\td"}, "\"a\tb\",\"c\td\""},
      {{"plain", "x"}, "plain,x"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a\"b"}, "\"a\"\"b\""},
      {{"a,b"}, "\"a,b\""},
      {{""}, "\"\""},    // one empty entry
      {{" "}, "\" \""},  // a new archive's list
      {{"", "a"}, ",a"},
      {{"\x01x"}, "\"\x01x\""},
      {{"\xe9t\xe9"}, "\xe9t\xe9"},
  };
  for (const Case& c : cases) {
    RehearsalList list;
    std::string text;
    for (const std::string& e : c.entries) text += e + "\r\n";
    list.LoadFileText(text);
    ASSERT_EQ(list.Entries(), c.entries);
    EXPECT_EQ(list.CommaText(), c.text);
    EXPECT_EQ(RehearsalListReply(list), c.text);
  }
  // An empty list replies "*".
  EXPECT_EQ(RehearsalListReply(RehearsalList()), "*");
  EXPECT_EQ(RehearsalListReply(Loaded(NewRehearsalFileText())), "\" \"");
}

/*
 * Checks the parsing of the user text file into numbered lines: CR, LF and CR LF each end a line,
 * a final break adds no empty line, a NUL ends reading, and lookups outside the table give an
 * empty string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/UiTextTable.h"

using qrvl::menu::UiTextTable;

namespace {

// Views the string's bytes as the unsigned byte span Parse takes.
UiTextTable ParseText(const std::string& s) {
  return UiTextTable::Parse({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

std::vector<std::string> Entries(const UiTextTable& t) {
  std::vector<std::string> out;
  for (size_t i = 0; i < t.Count(); ++i) out.push_back(t.Text(static_cast<int>(i)));
  return out;
}

}  // namespace

TEST(UiTextTable, LineBreakVariantsGiveTheSameEntries) {
  using V = std::vector<std::string>;
  struct Case {
    std::string file;
    V entries;
  };
  // Only CR followed by LF forms one break; LF followed by CR is two breaks, giving an empty
  // second line.
  const Case cases[] = {
      {"a\r\nb\r\nc", V{"a", "b", "c"}},
      {"a\rb\rc", V{"a", "b", "c"}},
      {"a\nb\nc", V{"a", "b", "c"}},
      {"a\r\nb\rc\n", V{"a", "b", "c"}},  // mixed; final break adds nothing
      {"a\r\n\r\nb", V{"a", "", "b"}},    // empty line is an entry
      {"a\n\r", V{"a", ""}},              // LF then lone CR: two breaks
      {"a\r\r\n", V{"a", ""}},            // CR, then CR LF
      {"", V{}},
      {"\r\n", V{""}},
      {"x  \r\n", V{"x  "}},                        // trailing blanks are text
      {std::string("a\nb\0c\nd", 7), V{"a", "b"}},  // reading stops at NUL
  };
  for (const Case& c : cases) EXPECT_EQ(Entries(ParseText(c.file)), c.entries) << testing::PrintToString(c.file);
}

TEST(UiTextTable, CountsFromZeroAndIsEmptyOutOfRange) {
  std::string file;
  for (int i = 0; i < 17; ++i) file += "line" + std::to_string(i) + "\r\n";
  const UiTextTable t = ParseText(file);
  EXPECT_EQ(t.Count(), 17u);
  EXPECT_EQ(t.Text(0), "line0");
  EXPECT_EQ(t.Text(16), "line16");
  EXPECT_EQ(t.Text(17), "");
  // Negative and past-the-end indexes give an empty string, as does any index into an empty table.
  EXPECT_EQ(t.Text(-1), "");
  EXPECT_EQ(UiTextTable().Text(3), "");
}

#include <gtest/gtest.h>

#include "LexiconInput.h"

using namespace qrvl::lexiconbuilder;

TEST(LexiconInput, Utf8ToAnsi) {
  struct Case {
    std::string utf8;
    bool ok;
    std::string result;
  };
  const Case cases[] = {
      {"huis", true, "huis"},
      {"\xC3\xA9\xC3\xA9n", true, "\xe9\xe9n"},            // één
      {"\xE2\x82\xAC 5", true, "\x80 5"},                  // €
      {"\xC5\xA0\xC5\x93\xC5\xB8", true, "\x8a\x9c\x9f"},  // Š œ Ÿ
      {"\xE2\x80\x9Cq\xE2\x80\x9D", true, "\x93q\x94"},    // typographic quotes
      {"", true, ""},
      {"\xE4\xB8\xAD", false, ""},      // 中: not in 1252
      {"\xC4\x80", false, ""},          // Ā
      {"\xE9t\xE9", false, ""},         // Latin-1 bytes, not UTF-8
      {"\xC0\xAF", false, ""},          // overlong
      {"\xED\xA0\x80", false, ""},      // surrogate
      {"\xC3", false, ""},              // cut short
      {"\xF4\x90\x80\x80", false, ""},  // above U+10FFFF
      {"\x80", false, ""},
  };
  for (const Case& c : cases) {
    std::string ansi;
    std::string error;
    EXPECT_EQ(Utf8ToAnsi(c.utf8, ansi, error), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(ansi, c.result);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string ansi;
  std::string error;
  EXPECT_FALSE(Utf8ToAnsi("x\xE4\xB8\xAD", ansi, error));
  EXPECT_EQ(error, "the character U+4E2D has no place in the ANSI code page 1252");
}

TEST(LexiconInput, RowsHeaderAndColumnCount) {
  std::vector<CsvRecord> records = {
      {1, {"Word", "text1", "TEXT2", "text3", "categories", "media", "mediatype "}},
      {2, {"huis", "a", "b", "c", "A", "", ""}},
  };
  std::vector<LexiconRow> rows;
  std::string error;
  ASSERT_TRUE(RowsFromCsv(records, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Line, 2u);
  EXPECT_EQ(rows[0].Word, "huis");
  EXPECT_EQ(rows[0].Categories, "A");

  // Only the first record can be a header; a lexicon entry is never taken for one.
  records.push_back(records[0]);
  records[2].Line = 3;
  ASSERT_TRUE(RowsFromCsv(records, rows, error));
  EXPECT_EQ(rows.size(), 2u);

  records.push_back({4, {"weg", "a", "b", "c", "A", ""}});
  EXPECT_FALSE(RowsFromCsv(records, rows, error));
  EXPECT_EQ(error, "line 4: 7 columns expected, found 6");
}

TEST(LexiconInput, EntryInTheTablesCodePages) {
  const LexiconRow row{9, "caf\xC3\xA9", "\xC3\xA9\xC3\xA9n", "b", "c", "\xC3\xA9t\xC3\xA9,A", "", "mp3"};
  LexiconEntry e;
  std::string error;
  ASSERT_TRUE(MakeEntry(row, {1, 2, 3}, e, error)) << error;
  EXPECT_EQ(e.Line, 9u);
  EXPECT_EQ(e.Word, "caf\xe9");            // ANSI
  EXPECT_EQ(e.Texts[0], "\xe9\xe9n");      // ANSI
  EXPECT_EQ(e.Categories, "\x82t\x82,A");  // OEM
  EXPECT_EQ(e.BlobType, "mp3");
  EXPECT_EQ(e.Blob, (std::vector<uint8_t>{1, 2, 3}));

  LexiconRow euro = row;
  euro.Categories = "\xE2\x82\xAC";  // € is ANSI but not OEM
  EXPECT_FALSE(MakeEntry(euro, {}, e, error));
  EXPECT_EQ(error, "line 9: the categories hold a character that the OEM code page 850 lacks");
  LexiconRow chinese = row;
  chinese.Text2 = "\xE4\xB8\xAD";
  EXPECT_FALSE(MakeEntry(chinese, {}, e, error));
  EXPECT_EQ(error, "line 9: text2: the character U+4E2D has no place in the ANSI code page 1252");
}

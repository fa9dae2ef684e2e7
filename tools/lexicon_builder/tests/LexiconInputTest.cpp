#include <gtest/gtest.h>

#include "LexiconInput.h"

using namespace qrvl::lexiconbuilder;
using qrvl::tools::Outcome;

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
    const Outcome<std::string> ansi = Utf8ToAnsi(c.utf8);
    EXPECT_EQ(ansi.Ok(), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(*ansi, c.result);
    } else {
      EXPECT_FALSE(ansi.Message().empty());
    }
  }
  EXPECT_EQ(Utf8ToAnsi("x\xE4\xB8\xAD").Message(), "the character U+4E2D has no place in the ANSI code page 1252");
  // The byte named is where the sequence that is no UTF-8 begins.
  EXPECT_EQ(Utf8ToAnsi("ab\xC3\xA9\xE2\x82z").Message(), "not UTF-8 at byte 5");
}

TEST(LexiconInput, RowsHeaderAndColumnCount) {
  std::vector<CsvRecord> records = {
      {1, {"Word", "text1", "TEXT2", "text3", "categories", "media", "mediatype "}},
      {2, {"huis", "a", "b", "c", "A", "", ""}},
  };
  Outcome<std::vector<LexiconRow>> rows = RowsFromCsv(records);
  ASSERT_TRUE(rows) << rows.Message();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].Line, 2u);
  EXPECT_EQ((*rows)[0].Word, "huis");
  EXPECT_EQ((*rows)[0].Categories, "A");

  // Only the first record can be a header; a lexicon entry is never taken for one.
  records.push_back(records[0]);
  records[2].Line = 3;
  rows = RowsFromCsv(records);
  ASSERT_TRUE(rows) << rows.Message();
  EXPECT_EQ(rows->size(), 2u);

  records.push_back({4, {"weg", "a", "b", "c", "A", ""}});
  rows = RowsFromCsv(records);
  EXPECT_FALSE(rows);
  EXPECT_EQ(rows.Message(), "line 4: 7 columns expected, found 6");
}

TEST(LexiconInput, EntryInTheTablesCodePages) {
  const LexiconRow row{9, "caf\xC3\xA9", "\xC3\xA9\xC3\xA9n", "b", "c", "\xC3\xA9t\xC3\xA9,A", "", "mp3"};
  const Outcome<LexiconEntry> made = MakeEntry(row, {1, 2, 3});
  ASSERT_TRUE(made) << made.Message();
  const LexiconEntry& e = *made;
  EXPECT_EQ(e.Line, 9u);
  EXPECT_EQ(e.Word, "caf\xe9");            // ANSI
  EXPECT_EQ(e.Texts[0], "\xe9\xe9n");      // ANSI
  EXPECT_EQ(e.Categories, "\x82t\x82,A");  // OEM
  EXPECT_EQ(e.BlobType, "mp3");
  EXPECT_EQ(e.Blob, (std::vector<uint8_t>{1, 2, 3}));

  LexiconRow euro = row;
  euro.Categories = "\xE2\x82\xAC";  // € is ANSI but not OEM
  EXPECT_EQ(MakeEntry(euro, {}).Message(), "line 9: the categories hold a character that the OEM code page 850 lacks");
  LexiconRow chinese = row;
  chinese.Text2 = "\xE4\xB8\xAD";
  EXPECT_EQ(MakeEntry(chinese, {}).Message(),
            "line 9: text2: the character U+4E2D has no place in the ANSI code page 1252");
  // With more than one field wrong, the first in the order of the columns is named.
  chinese.MediaType = "\x80";
  chinese.Text1 = "\xC0\xAF";
  EXPECT_EQ(MakeEntry(chinese, {}).Message(), "line 9: text1: not UTF-8 at byte 1");
  chinese.Text1 = chinese.Text2 = "ok";
  EXPECT_EQ(MakeEntry(chinese, {}).Message(), "line 9: media type: not UTF-8 at byte 1");
}

/*
 * Exercises the lexicon table writer from its output side. Fixed entries are written, then read
 * back in three ways: with the project's dBASE reader, to check the field layout and header bytes;
 * with the text and media lookups, in both memo formats; and through the writer's refusals, where
 * each input that would not read back unchanged must fail with its exact message. A final case
 * checks that an empty lexicon still gives a table that opens and answers lookups.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LexiconTableWriter.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "lexicon/LexiconLookup.h"

using namespace qrvl::lexiconbuilder;
using namespace qrvl;

namespace {

// Deterministic bytes: (i * 131 + 7) mod 256 visits all 256 values once in every 256 bytes,
// because 131 is odd, so 0x1A turns up once per 256 bytes. For example, i = 0 gives 7 and i = 1
// gives 138. With withEndByte false, that byte is moved to 0x1B so that a dBASE III memo can hold
// the data.
std::vector<uint8_t> Binary(size_t size, bool withEndByte) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < size; ++i) {
    uint8_t v = static_cast<uint8_t>((i * 131 + 7) % 256);
    if (!withEndByte && v == 0x1A) v = 0x1B;
    b.push_back(v);
  }
  return b;
}

// Five entries, each covering a different case: two words that differ only in case and have
// different categories and media; bytes outside ASCII, with the categories already in OEM;
// all-empty texts with no media; and every character field filled exactly to its width (50, 254,
// 254, 100, 40 and 4).
std::vector<LexiconEntry> Entries(bool mediaWithEndByte) {
  std::vector<LexiconEntry> e(5);
  // 1500 bytes of media is more than one 512-byte memo block, so a memo spanning several blocks
  // gets read back.
  e[0] = {2, "huis", {"the house", "het huis", "la maison"}, "A,B", "mp3", Binary(1500, mediaWithEndByte)};
  e[1] = {3, "Huis", {"a house", "een huis", "une maison"}, "X", "jpg", Binary(10, mediaWithEndByte)};
  e[2] = {4, "\xe9\xe9n", {"  one", "caf\xe9 au lait", ""}, "\x82t\x82", "", {}};  // categories OEM: été
  e[3] = {5, "leeg", {"", "", ""}, "", "", {}};
  e[4] = {6,
          std::string(50, 'w'),
          {std::string(254, 'x'), std::string(254, 'y'), std::string(100, 'z')},
          std::string(40, 'C'),
          "wave",
          {}};
  return e;
}

// Writes with a fixed date. If the writer fails, the test is marked failed and an empty TableFiles
// is returned, so the caller goes on and fails on its own checks instead of crashing.
TableFiles Write(const std::vector<LexiconEntry>& entries, MemoFormat format) {
  qrvl::tools::Outcome<TableFiles> files = WriteLexiconTable(entries, format, TableDate{2025, 6, 30});
  EXPECT_TRUE(files) << files.Message();
  return files ? std::move(files).Value() : TableFiles{};
}

}  // namespace

TEST(LexiconTableWriter, TheFieldsAndHeaderAsDeclared) {
  const TableFiles files = Write(Entries(false), MemoFormat::DbaseIII);
  dbase::DbfTable table;
  ASSERT_EQ(dbase::DbfTable::Open(files.Dbf, table), dbase::DbaseError::None);
  // 0x83 is the dBASE III version byte with the memo flag set, which tells readers to look for a
  // .DBT file.
  EXPECT_EQ(table.Version(), 0x83);
  struct Field {
    const char* name;
    char type;
    int width;
  };
  // The widths are the limits that the refusal test below enforces, and that the fifth entry fills
  // exactly.
  const Field expected[] = {{"veld1", 'C', 50},   {"veld2", 'C', 254},  {"veld3", 'C', 254}, {"veld4", 'C', 100},
                            {"LEXTYPE", 'C', 40}, {"blobtype", 'C', 4}, {"blob", 'M', 10}};
  ASSERT_EQ(table.Fields().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(table.Fields()[i].Name, expected[i].name);
    EXPECT_EQ(table.Fields()[i].Type, expected[i].type);
    EXPECT_EQ(table.Fields()[i].Width, expected[i].width);
  }
  EXPECT_EQ(table.RecordCount(), 5u);
  // Header bytes 1 to 3 hold the date of the last update: the year minus 1900, then the month,
  // then the day.
  EXPECT_EQ(files.Dbf[1], 125);  // 2025
  EXPECT_EQ(files.Dbf[2], 6);
  EXPECT_EQ(files.Dbf[3], 30);
  // The record area ends with the 0x1A end-of-file byte.
  EXPECT_EQ(files.Dbf.back(), 0x1A);
  // The memo file is always written in whole 512-byte blocks.
  EXPECT_EQ(files.Memo.size() % 512, 0u);
  // The stored texts are scrambled, the word and categories are not.
  EXPECT_EQ(table.FieldText(0, table.Fields()[0]).substr(0, 5), "huis ");
  EXPECT_NE(table.FieldText(0, table.Fields()[1]).substr(0, 9), "the house");
  EXPECT_EQ(table.FieldText(2, table.Fields()[4]).substr(0, 3), "\x82t\x82");
}

TEST(LexiconTableWriter, LookupsReadBackThePlainTexts) {
  for (MemoFormat format : {MemoFormat::DbaseIII, MemoFormat::DbaseIV}) {
    SCOPED_TRACE(format == MemoFormat::DbaseIII ? "dBASE III" : "dBASE IV");
    // Only the dBASE IV run feeds media that contain 0x1A, because the writer refuses that byte in
    // a dBASE III memo.
    const bool endByte = format == MemoFormat::DbaseIV;  // only dBASE IV memos may hold 0x1A
    const std::vector<LexiconEntry> entries = Entries(endByte);
    const TableFiles files = Write(entries, format);
    struct Case {
      const char* category;
      std::string word;
      std::string reply;
    };
    // A reply is made of the three text lengths, the media type, then the three texts joined
    // together, all separated by tabs; "*" means no match. For example, "the house", "het huis"
    // and "la maison" give 9, 8 and 9. " HUIS " still finds "huis", so the word is matched without
    // regard to its blanks or case. With no category, e[0] answers; with "X", e[1] answers.
    const Case cases[] = {
        {"", " HUIS ", "9\t8\t9\tmp3\tthe househet huisla maison"},
        {"X", "huis", "7\t8\t10\tjpg\ta houseeen huisune maison"},
        {"\xe9t\xe9", "\xc9\xc9N", "5\t12\t0\t\t  onecaf\xe9 au lait"},  // category asked in ANSI
        {"", "leeg", "0\t0\t0\t\t"},
        {"C", std::string(50, 'w'),
         "254\t254\t100\twave\t" + std::string(254, 'x') + std::string(254, 'y') + std::string(100, 'z')},
        {"Z", "huis", "*"},
    };
    for (const Case& c : cases) {
      lexicon::ZEUSScrambler s;
      EXPECT_EQ(lexicon::LookupTextReply(files.Dbf, c.category, c.word, s), c.reply) << c.word;
    }
    lexicon::MediaAnswer media;
    // Media lookups return the memo bytes exactly as written. "leeg" has no media, yet the lookup
    // still succeeds with an empty blob.
    ASSERT_TRUE(lexicon::LookupMedia(files.Dbf, files.Memo, "", "huis", media));
    EXPECT_EQ(media.Blob, entries[0].Blob);
    EXPECT_EQ(media.BlobType, "mp3");
    ASSERT_TRUE(lexicon::LookupMedia(files.Dbf, files.Memo, "X", "huis", media));
    EXPECT_EQ(media.Blob, entries[1].Blob);
    ASSERT_TRUE(lexicon::LookupMedia(files.Dbf, files.Memo, "", "leeg", media));
    EXPECT_TRUE(media.Blob.empty());
  }
}

TEST(LexiconTableWriter, RefusesWhatWouldNotReadBackUnchanged) {
  // A text whose scrambled form, as the first field of a record, ends with a
  // blank: the table would drop that blank and the reader lose a character.
  std::string trailing;
  // Searches for an input with this property: up to twelve 'x' followed by one printable character
  // (codes 33 to 126), scrambled with a new key as a first text is. For example, i = 0 tries "!"
  // and i = 14 tries "x/". The search stops at the first candidate whose scrambled form ends in a
  // blank.
  for (int i = 0; i < 3000 && trailing.empty(); ++i) {
    std::string candidate = std::string(i % 13, 'x') + static_cast<char>(33 + i % 94);
    std::string scrambled = candidate;
    lexicon::KeyBuffer key = lexicon::NewKeyBuffer();
    lexicon::ZEUSScrambler s;
    lexicon::ScrambleField(std::span<char>(scrambled.data(), scrambled.size()), key, s);
    if (scrambled.back() == ' ') trailing = candidate;
  }
  // Without such a candidate, the last case below would test nothing.
  ASSERT_FALSE(trailing.empty());

  struct Case {
    const char* what;
    void (*change)(LexiconEntry&, const std::string&);
    MemoFormat format;
    std::string error;
  };
  const Case cases[] = {
      {"long word", [](LexiconEntry& e, const std::string&) { e.Word = std::string(51, 'w'); }, MemoFormat::DbaseIII,
       "line 7: the word has 51 bytes in the table's code page; the field holds 50"},
      {"long text1", [](LexiconEntry& e, const std::string&) { e.Texts[0] = std::string(255, 'x'); },
       MemoFormat::DbaseIII, "line 7: text1 has 255 bytes in the table's code page; the field holds 254"},
      {"long text3", [](LexiconEntry& e, const std::string&) { e.Texts[2] = std::string(101, 'x'); },
       MemoFormat::DbaseIII, "line 7: text3 has 101 bytes in the table's code page; the field holds 100"},
      {"long categories", [](LexiconEntry& e, const std::string&) { e.Categories = std::string(41, 'A'); },
       MemoFormat::DbaseIII, "line 7: the category list has 41 bytes in the table's code page; the field holds 40"},
      {"long type", [](LexiconEntry& e, const std::string&) { e.BlobType = "jpeg2"; }, MemoFormat::DbaseIII,
       "line 7: the media type has 5 bytes in the table's code page; the field holds 4"},
      {"blank word", [](LexiconEntry& e, const std::string&) { e.Word = "  "; }, MemoFormat::DbaseIII,
       "line 7: the word is empty"},
      {"zero in a text", [](LexiconEntry& e, const std::string&) { e.Texts[1] = std::string("a\0b", 3); },
       MemoFormat::DbaseIII, "line 7: text2 holds a zero character"},
      {"0x1A in a dBASE III memo",
       [](LexiconEntry& e, const std::string&) {
         // The same byte is accepted under dBASE IV; the final check relies on that.
         e.Blob = {1, 0x1A, 2};
       },
       MemoFormat::DbaseIII,
       "line 7: the media file holds the byte 0x1A, which ends a dBASE III memo; build with --dbase4"},
      {"text ending with a tab", [](LexiconEntry& e, const std::string&) { e.Texts[2] = "tab\t"; }, MemoFormat::DbaseIV,
       ""},
      // What requests and replies cannot carry.
      {"tab in the word", [](LexiconEntry& e, const std::string&) { e.Word = "hu\tis"; }, MemoFormat::DbaseIV,
       "line 7: the word holds a tab (0x09) at character 3: requests are split at tabs, and no lookup would find it"},
      {"line break in a text", [](LexiconEntry& e, const std::string&) { e.Texts[0] = "two\r\nlines"; },
       MemoFormat::DbaseIV,
       "line 7: text1 holds a carriage return (0x0D) at character 4: the player shows answer texts as they are"},
      {"escape in a text", [](LexiconEntry& e, const std::string&) { e.Texts[1] = "\x1b[2J"; }, MemoFormat::DbaseIV,
       "line 7: text2 holds the control character 0x1B at character 1: the player shows answer texts as they are"},
      {"tab in the categories", [](LexiconEntry& e, const std::string&) { e.Categories = "A,\tB"; },
       MemoFormat::DbaseIV,
       "line 7: the category list holds a tab (0x09) at character 3: requests are split at tabs, and no lookup "
       "would find it"},
      {"zero in the media type", [](LexiconEntry& e, const std::string&) { e.BlobType = std::string("mp\0", 3); },
       MemoFormat::DbaseIV,
       "line 7: the media type holds a zero character (0x00) at character 3: the reply to a lookup is split at tabs"},
      {"tab in the media type", [](LexiconEntry& e, const std::string&) { e.BlobType = "m\tp3"; }, MemoFormat::DbaseIV,
       "line 7: the media type holds a tab (0x09) at character 2: the reply to a lookup is split at tabs"},
      {"scrambled text ending with a blank", [](LexiconEntry& e, const std::string& t) { e.Texts[0] = t; },
       MemoFormat::DbaseIV, ""},
  };
  for (const Case& c : cases) {
    // The base entry is valid in both formats (short fields, no 0x1A), so each failure can only
    // come from the one change. Its line number, 7, starts every message.
    LexiconEntry e{7, "huis", {"a", "b", "c"}, "A", "mp3", {1, 2, 3}};
    c.change(e, trailing);
    const qrvl::tools::Outcome<TableFiles> files = WriteLexiconTable({e}, c.format, TableDate{});
    EXPECT_FALSE(files) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(files.Message().rfind("line 7: text", 0), 0u) << c.what << ": " << files.Message();
    } else {
      EXPECT_EQ(files.Message(), c.error) << c.what;
    }
  }
  // The same texts at their widths, and 0x1A in a dBASE IV memo, are fine.
  LexiconEntry e{7, std::string(50, 'w'), {std::string(254, 'x'), "b", "c"}, std::string(40, 'A'), "jpeg", {0x1A}};
  const qrvl::tools::Outcome<TableFiles> files = WriteLexiconTable({e}, MemoFormat::DbaseIV, TableDate{});
  EXPECT_TRUE(files) << files.Message();
}

TEST(LexiconTableWriter, EmptyLexiconIsAValidTable) {
  // With no entries, the table still opens with no records. The memo file is a single 512-byte
  // block, and any lookup answers "*".
  const TableFiles files = Write({}, MemoFormat::DbaseIII);
  dbase::DbfTable table;
  ASSERT_EQ(dbase::DbfTable::Open(files.Dbf, table), dbase::DbaseError::None);
  EXPECT_EQ(table.RecordCount(), 0u);
  EXPECT_EQ(files.Memo.size(), 512u);
  lexicon::ZEUSScrambler s;
  EXPECT_EQ(lexicon::LookupTextReply(files.Dbf, "", "huis", s), "*");
}

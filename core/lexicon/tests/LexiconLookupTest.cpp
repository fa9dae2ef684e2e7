#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dbase/testing/DbaseFixture.h"
#include "lexicon/LexiconLookup.h"

using namespace qrvl::lexicon;
using namespace qrvl::dbase;
using namespace qrvl::dbase::testing;

namespace {

const std::vector<FixtureField> kLexiconFields = {{"veld1", 'C', 50},  {"veld2", 'C', 254},  {"veld3", 'C', 254},
                                                  {"veld4", 'C', 100}, {"LEXTYPE", 'C', 40}, {"blobtype", 'C', 4},
                                                  {"blob", 'M', 10}};

struct Entry {
  std::string word;
  std::string texts[3];
  std::string lexTypeOem;
  std::string blobType;
  std::string memo;  // memo field text
  bool deleted = false;
};

// Scrambles the three texts the way the table is written: one key buffer, reset, key run, text run.
FixtureRecord Record(const Entry& e) {
  KeyBuffer key = NewKeyBuffer();
  ZEUSScrambler s;
  std::vector<std::string> values = {e.word};
  for (const std::string& t : e.texts) {
    std::string stored = t;
    ScrambleField(std::span<char>(stored.data(), stored.size()), key, s);
    values.push_back(stored);
  }
  values.insert(values.end(), {e.lexTypeOem, e.blobType, e.memo});
  return {e.deleted, values};
}

std::vector<uint8_t> Table(const std::vector<Entry>& entries) {
  std::vector<FixtureRecord> records;
  for (const Entry& e : entries) records.push_back(Record(e));
  return MakeDbf(0x83, kLexiconFields, records);
}

const std::vector<Entry>& Lexicon() {
  static const std::vector<Entry> entries = {
      {"huis", {"the house", "het huis", "la maison"}, "A,B", "mp3", ""},
      {"Huis", {"a house", "een huis", "une maison"}, "X", "jpg", ""},
      {"boom", {"deleted", "", ""}, "", "", "", true},
      {"straat", {"street", "", ""}, "BA,C", "", ""},
      {"weg", {"road", "", ""}, "a", "", ""},
      {"\xe9\xe9n", {"one", "", ""}, "", "", ""},  // één
      {"boom", {"tree", "", ""}, "Q", "", ""},
      {"koffie", {"coffee", "", ""}, "caf\x82,drank", "", ""},  // café in OEM
  };
  return entries;
}

}  // namespace

TEST(LexiconLookup, SearchFindsTheFirstMatchingVisibleRecord) {
  const std::vector<uint8_t> bytes = Table(Lexicon());
  DbfTable table;
  ASSERT_EQ(DbfTable::Open(bytes, table), DbaseError::None);
  struct Case {
    const char* category;
    const char* word;
    int record;
  };
  const Case cases[] = {
      {"", " Huis ", 0},     // trimmed, compared without regard to case
      {"   ", "huis", 0},    // a category of blanks is no category
      {"X", "huis", 1},      // skips the earlier record of the word
      {"A", "straat", 3},    // A matches the list BA,C
      {" C ", "straat", 3},  // the category is trimmed; the list gets its ","
      {"A", "weg", -1},      // the category test is case-sensitive
      {"a", "weg", 4},           {"A,B", "huis", 0},
      {"B,A", "huis", -1},       {"", "boom", 6},  // the deleted record is invisible
      {"", "\xc9\xc9N", 5},                        // ÉÉN finds één by the ANSI rules
      {"caf\xe9", "koffie", 7},                    // the list is converted from OEM
      {"caf\x82", "koffie", -1}, {"", "hui", -1},
      {"", "huizen", -1},        {"", "", -1},
  };
  for (const Case& c : cases) {
    size_t record = 99;
    const SearchResult r = FindLexiconEntry(table, c.category, c.word, record);
    if (c.record < 0) {
      EXPECT_EQ(r, SearchResult::NotFound) << c.category << "/" << c.word;
    } else {
      EXPECT_EQ(r, SearchResult::Found) << c.category << "/" << c.word;
      EXPECT_EQ(record, static_cast<size_t>(c.record)) << c.category << "/" << c.word;
    }
  }
}

TEST(LexiconLookup, TextAnswerFromStoredScrambledFields) {
  // Stored texts scrambled independently of this code base (reset, key run,
  // text run, one key buffer for the three fields).
  const std::vector<uint8_t> bytes =
      MakeDbf(0x83, kLexiconFields, {{false, {"huis", "tjA0WrOxt", "!n43^zxQ", "|q(B`zW(\"", "A", "mp3", ""}}});
  ZEUSScrambler s{77, 77};
  EXPECT_EQ(LookupTextReply(bytes, "", "huis", s), "9\t8\t9\tmp3\tthe househet huisla maison");
}

TEST(LexiconLookup, TextAnswers) {
  std::vector<Entry> entries = Lexicon();
  entries.push_back({"leeg", {"", "", ""}, "", "mp3", ""});
  entries.push_back({"nul", {"", "", ""}, "", "", ""});
  entries.push_back({"spatie", {"  leading kept", "caf\xe9 au lait", "tab\there"}, "", "", ""});
  const std::vector<uint8_t> bytes = Table(entries);
  struct Case {
    const char* category;
    const char* word;
    std::string reply;
  };
  const Case cases[] = {
      {"", "huis", "9\t8\t9\tmp3\tthe househet huisla maison"},
      {"X", "HUIS", "7\t8\t10\tjpg\ta houseeen huisune maison"},
      {"", "leeg", "0\t0\t0\tmp3\t"},
      {"", "nul", "0\t0\t0\t\t"},
      {"", "spatie", "14\t12\t8\t\t  leading keptcaf\xe9 au laittab\there"},
      {"Z", "huis", "*"},
      {"", "onbekend", "*"},
  };
  for (const Case& c : cases) {
    ZEUSScrambler s;
    EXPECT_EQ(LookupTextReply(bytes, c.category, c.word, s), c.reply) << c.word;
  }
  // Each field's run starts from the reset state: what the scrambler held
  // before does not change the answer.
  for (ZEUSScrambler used : {ZEUSScrambler{5, 5}, ZEUSScrambler{1073762933, kZEUSCounterLast}}) {
    EXPECT_EQ(LookupTextReply(bytes, "", "huis", used), cases[0].reply);
  }
}

// The texts one by one, as the text answer carries them: a byte outside the
// printable range stays where it was, a zero byte cuts the text.
TEST(LexiconLookup, AnswerTextsOfARecordOneByOne) {
  std::vector<Entry> entries = Lexicon();
  entries.push_back({"tab", {"a\tb", "caf\xe9", "x"}, "", "", ""});
  entries.push_back({"nul", {std::string("cut\0off", 7), "ok", ""}, "", "", ""});
  const std::vector<uint8_t> bytes = Table(entries);
  DbfTable table;
  ASSERT_EQ(DbfTable::Open(bytes, table), DbaseError::None);
  struct Case {
    size_t record;
    std::array<std::string, 3> texts;
  };
  const Case cases[] = {
      {0, {"the house", "het huis", "la maison"}},
      {1, {"a house", "een huis", "une maison"}},
      {entries.size() - 2, {"a\tb", "caf\xe9", "x"}},
      {entries.size() - 1, {"cut", "ok", ""}},
  };
  for (const Case& c : cases) {
    ZEUSScrambler s{3, 3};  // whatever the state before, each field starts from a reset
    std::array<std::string, 3> texts;
    ASSERT_TRUE(UnscrambleAnswerTexts(table, c.record, s, texts)) << c.record;
    EXPECT_EQ(texts, c.texts) << c.record;
  }
  const std::vector<uint8_t> noVeld3 =
      MakeDbf(0x83, {{"veld1", 'C', 9}, {"veld2", 'C', 9}, {"veld4", 'C', 9}}, {{false, {"huis", "a", "b"}}});
  ASSERT_EQ(DbfTable::Open(noVeld3, table), DbaseError::None);
  ZEUSScrambler s;
  std::array<std::string, 3> texts;
  EXPECT_FALSE(UnscrambleAnswerTexts(table, 0, s, texts));
}

TEST(LexiconLookup, MissingFieldsAndDamagedTablesAnswerStar) {
  auto without = [](const std::string& name) {
    std::vector<FixtureField> fields;
    std::vector<std::string> values;
    const std::vector<std::string> all = {"huis", "a", "b", "c", "A", "mp3", ""};
    for (size_t i = 0; i < kLexiconFields.size(); ++i) {
      if (kLexiconFields[i].Name == name) continue;
      fields.push_back(kLexiconFields[i]);
      values.push_back(all[i]);
    }
    return MakeDbf(0x83, fields, {{false, values}});
  };
  struct Case {
    const char* missing;
    const char* category;
    bool answered;
  };
  const Case cases[] = {
      {"veld1", "", false},
      {"veld2", "", false},
      {"veld3", "", false},
      {"veld4", "", false},
      {"blobtype", "", false},
      {"LEXTYPE", "A", false},
      {"LEXTYPE", "", true},  // the categories are read only for a
                              // category
      {"blob", "", true},     // the memo is not needed for a text answer
  };
  for (const Case& c : cases) {
    ZEUSScrambler s;
    const std::string reply = LookupTextReply(without(c.missing), c.category, "huis", s);
    EXPECT_EQ(reply != "*", c.answered) << c.missing << ": " << reply;
  }
  ZEUSScrambler s;
  EXPECT_EQ(LookupTextReply({}, "", "huis", s), "*");
  std::vector<uint8_t> damaged = Table(Lexicon());
  damaged[0] = 0x30;
  EXPECT_EQ(LookupTextReply(damaged, "", "huis", s), "*");
}

TEST(LexiconLookup, MediaAnswerGivesTheMemoAndItsType) {
  // Memo file: the header block, then the sound at block 1 (a zero byte inside).
  std::vector<uint8_t> memo(512, 0);
  const std::string sound("ID3\x03\x00sound", 10);
  memo.insert(memo.end(), sound.begin(), sound.end());
  memo.push_back(0x1A);
  memo.push_back(0x1A);
  memo.resize(1024, 0);
  std::vector<Entry> entries = Lexicon();
  entries[0].memo = MemoRef(1);
  entries[0].blobType = "mp3 ";
  entries[3].memo = MemoRef(5);  // beyond the memo file
  const std::vector<uint8_t> dbf = Table(entries);

  MediaAnswer a;
  ASSERT_TRUE(LookupMedia(dbf, memo, "B", " HUIS", a));
  EXPECT_EQ(std::string(a.Blob.begin(), a.Blob.end()), sound);
  EXPECT_EQ(a.BlobType, "mp3");
  ASSERT_TRUE(LookupMedia(dbf, memo, "X", "huis", a));  // no memo: an empty file is written
  EXPECT_TRUE(a.Blob.empty());
  EXPECT_EQ(a.BlobType, "jpg");
  EXPECT_FALSE(LookupMedia(dbf, memo, "", "straat", a));
  EXPECT_FALSE(LookupMedia(dbf, memo, "", "onbekend", a));
  EXPECT_FALSE(LookupMedia(dbf, {}, "", "huis", a));  // memo file missing
  EXPECT_TRUE(a.Blob.empty());
}

// The streamed "T" lookup (the starter's way to read the table file).
namespace {

std::string Streamed(PieceStream& stream, std::string_view category, std::string_view word, size_t runBytes) {
  ZEUSScrambler s;
  return LookupTextReplyFromStream(stream.Reader(), category, word, s, runBytes);
}

std::string InMemory(const std::vector<uint8_t>& bytes, std::string_view category, std::string_view word) {
  ZEUSScrambler s;
  return LookupTextReply(bytes, category, word, s);
}

constexpr size_t kRecordLength = 1 + 50 + 254 + 254 + 100 + 40 + 4 + 10;

}  // namespace

TEST(LexiconStreamedLookup, AnswersAsTheLookupOverTheWholeFile) {
  std::vector<Entry> entries = Lexicon();
  entries.push_back({"spatie", {"  leading kept", "caf\xe9 au lait", "tab\there"}, "", "", ""});
  entries.push_back({"huis", {"late", "", ""}, "Z", "", ""});
  const std::vector<uint8_t> bytes = Table(entries);
  const std::pair<const char*, const char*> lookups[] = {
      {"", "huis"},      {"X", "HUIS"},         {"Z", "huis"},   {"Q", "huis"}, {"", "boom"},
      {"", "\xc9\xc9N"}, {"", "spatie"},        {"A", "straat"}, {"a", "weg"},  {"A", "weg"},
      {"", "onbekend"},  {"caf\xe9", "koffie"}, {" ", " "},      {"", ""},
  };
  for (const auto& [category, word] : lookups) {
    const std::string expected = InMemory(bytes, category, word);
    for (size_t run : {size_t{0}, kRecordLength - 1, kRecordLength, 2 * kRecordLength + 1, kDefaultRunBytes}) {
      for (size_t piece : {size_t{1}, size_t{100}, kRecordLength + 3, SIZE_MAX}) {
        PieceStream stream{bytes, piece};
        EXPECT_EQ(Streamed(stream, category, word, run), expected) << word << " " << run << " " << piece;
      }
    }
  }
}

TEST(LexiconStreamedLookup, StopsReadingAtTheFirstMatch) {
  const std::vector<uint8_t> bytes = Table(Lexicon());
  const size_t header = 32 + 32 * kLexiconFields.size() + 1;
  PieceStream stream{bytes};
  EXPECT_NE(Streamed(stream, "", "huis", kRecordLength), "*");
  EXPECT_EQ(stream.pos, header + kRecordLength);
  // An absent word reads every record.
  PieceStream all{bytes};
  EXPECT_EQ(Streamed(all, "", "onbekend", kRecordLength), "*");
  EXPECT_EQ(all.pos, bytes.size() - 1);  // not the end mark after the records
}

TEST(LexiconStreamedLookup, ReadErrorsAnswerStarUnlessTheMatchCameFirst) {
  const std::vector<uint8_t> bytes = Table(Lexicon());
  const size_t header = 32 + 32 * kLexiconFields.size() + 1;
  const std::string koffie = InMemory(bytes, "", "koffie");  // the last record
  ASSERT_NE(koffie, "*");
  for (size_t failAt = 0; failAt < bytes.size() - 1; failAt += 97) {
    PieceStream stream{bytes, 64, failAt};
    EXPECT_EQ(Streamed(stream, "", "koffie", 2 * kRecordLength), "*") << failAt;
  }
  // Past the run that holds the first record: the match was read whole.
  PieceStream late{bytes, SIZE_MAX, header + 2 * kRecordLength + 5};
  EXPECT_EQ(Streamed(late, "", "huis", 2 * kRecordLength), InMemory(bytes, "", "huis"));
}

TEST(LexiconStreamedLookup, TruncatedAndDamagedTablesAnswerAsInMemory) {
  std::vector<Entry> entries = Lexicon();
  entries[7].deleted = true;
  const std::vector<uint8_t> full = Table(entries);
  for (size_t n = 0; n <= full.size(); n += (n < 400 ? 1 : 37)) {
    const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    for (const char* word : {"huis", "boom", "koffie", "onbekend"}) {
      PieceStream stream{prefix, 61};
      EXPECT_EQ(Streamed(stream, "", word, 3 * kRecordLength), InMemory(prefix, "", word)) << n << " " << word;
    }
  }
  // Tables that lack a field, with and without visible records.
  for (const FixtureField& missing : kLexiconFields) {
    std::vector<FixtureField> fields;
    std::vector<std::string> values;
    const std::vector<std::string> all = {"huis", "a", "b", "c", "A", "mp3", ""};
    for (size_t i = 0; i < kLexiconFields.size(); ++i) {
      if (kLexiconFields[i].Name == missing.Name) continue;
      fields.push_back(kLexiconFields[i]);
      values.push_back(all[i]);
    }
    for (bool deleted : {false, true}) {
      const std::vector<uint8_t> bytes = MakeDbf(0x83, fields, {{deleted, values}, {false, values}, {false, {"x"}}});
      for (const char* category : {"", "A", "B"}) {
        for (size_t run : {size_t{1}, size_t{1000}, kDefaultRunBytes}) {
          PieceStream stream{bytes};
          EXPECT_EQ(Streamed(stream, category, "huis", run), InMemory(bytes, category, "huis"))
              << missing.Name << " " << category << " " << run;
        }
      }
    }
  }
}

/*
 * Tests DbfTable::Open on tables built in memory by MakeDbf, covering the version byte and its
 * memo layout, field descriptors with their offsets, records with deletion flags, and the memo
 * block numbers stored in memo fields. A damaged header or a short file must give one specific
 * DbaseError and leave the table with no fields or records. A table reused for a second Open must
 * forget the first file. VisibleWords walks the records with FirstVisible and NextVisible, which
 * skip deleted ones.
 */
#include <gtest/gtest.h>

#include "dbase/DbfTable.h"
#include "dbase/testing/DbaseFixture.h"

using namespace qrvl::dbase;
using namespace qrvl::dbase::testing;

namespace {

// With the flag byte, records are 1 + 12 + 6 + 4 + 10 = 33 bytes long, and the fields start at
// offsets 1, 13, 19 and 23.
const std::vector<FixtureField> kFields = {
    {"veld1", 'C', 12}, {"LEXTYPE", 'C', 6}, {"COUNT", 'N', 4}, {"BLOB", 'M', 10}};

std::vector<uint8_t> SmallTable() {
  // Records 1 and 3 are deleted. Record 2 has blank COUNT and memo fields.
  return MakeDbf(0x83, kFields,
                 {{false, {"huis", "A,B", "12", MemoRef(1)}},
                  {true, {"weg", "A", "3", MemoRef(0)}},
                  {false, {" boom ", "", "", ""}},
                  {true, {"deleted too", "C", "", ""}}});
}

std::vector<std::string> VisibleWords(const DbfTable& t) {
  std::vector<std::string> words;
  const DbfField* f = t.FindField("veld1");
  // FirstVisible and NextVisible return RecordCount when no visible record is left, which ends the
  // loop.
  for (size_t r = t.FirstVisible(); r < t.RecordCount(); r = t.NextVisible(r)) {
    words.emplace_back(t.FieldText(r, *f));
  }
  return words;
}

}  // namespace

TEST(DbfTable, ReadsHeaderFieldsAndRecordsAsStored) {
  const std::vector<uint8_t> bytes = SmallTable();
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  EXPECT_EQ(t.Version(), 0x83);
  EXPECT_EQ(t.Memo(), MemoLayout::DbaseIII);
  ASSERT_EQ(t.Fields().size(), 4u);
  EXPECT_EQ(t.Fields()[1].Name, "LEXTYPE");
  EXPECT_EQ(t.Fields()[1].Type, 'C');
  EXPECT_EQ(t.Fields()[1].Width, 6);
  EXPECT_EQ(t.Fields()[1].Offset, 13u);  // after the flag and veld1
  // 23 = 1 + 12 + 6 + 4, the flag byte plus the three fields before BLOB.
  EXPECT_EQ(t.Fields()[3].Offset, 23u);
  EXPECT_EQ(t.RecordCount(), 4u);
  EXPECT_FALSE(t.Truncated());
  const DbfField* word = t.FindField("veld1");
  ASSERT_NE(word, nullptr);
  // Values are padded with blanks to the width, leading blanks kept.
  EXPECT_EQ(t.FieldText(0, *word), "huis        ");
  EXPECT_EQ(t.FieldText(2, *word), " boom       ");
  // The field is found by its lower-case name even though it is stored as "LEXTYPE".
  EXPECT_EQ(t.FieldText(1, *t.FindField("lextype")), "A     ");
  // Row 4 equals RecordCount. It gives an empty view instead of reading past the records.
  EXPECT_EQ(t.FieldText(4, *word), "");  // past the last record
}

TEST(DbfTable, FieldLookupIgnoresTheCaseOfTheName) {
  const std::vector<uint8_t> bytes = SmallTable();
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  struct Case {
    const char* name;
    int index;
  };
  // Only a full-length, case-blind match counts. The prefix "veld", the name with a trailing
  // blank, the empty name and the longer "BLOBTYPE" all give null.
  const Case cases[] = {{"VELD1", 0}, {"Veld1", 0},   {"lextype", 1}, {"blob", 3},
                        {"veld", -1}, {"veld1 ", -1}, {"", -1},       {"BLOBTYPE", -1}};
  for (const Case& c : cases) {
    const DbfField* f = t.FindField(c.name);
    if (c.index < 0) {
      EXPECT_EQ(f, nullptr) << c.name;
    } else {
      // The result points into Fields itself, not at a copy.
      EXPECT_EQ(f, &t.Fields()[c.index]) << c.name;
    }
  }
}

TEST(DbfTable, DeletedRecordsAreHiddenFromTheWalk) {
  const std::vector<uint8_t> bytes = SmallTable();
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  EXPECT_FALSE(t.IsDeleted(0));
  EXPECT_TRUE(t.IsDeleted(1));
  EXPECT_TRUE(t.IsDeleted(3));
  EXPECT_EQ(VisibleWords(t), (std::vector<std::string>{"huis        ", " boom       "}));

  // A table whose records are all deleted has nothing to walk.
  const std::vector<uint8_t> gone = MakeDbf(0x03, kFields, {{true, {"a"}}, {true, {"b"}}});
  ASSERT_EQ(DbfTable::Open(gone, t), DbaseError::None);
  // With every record deleted, the walk starts at RecordCount and so visits nothing.
  EXPECT_EQ(t.FirstVisible(), t.RecordCount());
}

TEST(DbfTable, VersionsAndTheirMemoLayouts) {
  struct Case {
    uint8_t version;
    DbaseError error;
    MemoLayout layout;
  };
  const Case cases[] = {
      {0x03, DbaseError::None, MemoLayout::None},
      {0x83, DbaseError::None, MemoLayout::DbaseIII},
      {0x8B, DbaseError::None, MemoLayout::DbaseIV},
      {0xF5, DbaseError::None, MemoLayout::FoxPro},
      {0x30, DbaseError::UnsupportedVersion, MemoLayout::None},  // Visual FoxPro
      {0x02, DbaseError::UnsupportedVersion, MemoLayout::None},  // dBASE II
      {0x00, DbaseError::UnsupportedVersion, MemoLayout::None},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = MakeDbf(c.version, kFields, {{false, {"x"}}});
    DbfTable t;
    EXPECT_EQ(DbfTable::Open(bytes, t), c.error) << int(c.version);
    // Memo is read even after a failed Open, and must be None for every rejected version.
    EXPECT_EQ(t.Memo(), c.layout) << int(c.version);
  }
}

TEST(DbfTable, DamagedHeadersAreErrors) {
  const std::vector<uint8_t> good = SmallTable();
  // 32 + 32 * 4 + 1 = 161 bytes.
  const size_t headerLength = 32 + 32 * kFields.size() + 1;
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    DbaseError error;
  };
  // Offset 8 holds the 16-bit header length and offset 10 the 16-bit record length. Descriptors
  // start at 32 and are 32 bytes each: 32 + 16 is the first field's width byte, 32 + 32 is the
  // start of the second field's name, and 32 + 32 * 4 = 160 is where the end mark must sit. A
  // record length of 20 is below the 33 bytes the fields need.
  const Case cases[] = {
      {"header length beyond the file", [](std::vector<uint8_t>& b) { PutLe16(b, 8, 60000); }, DbaseError::TooShort},
      {"header length below one descriptor area", [](std::vector<uint8_t>& b) { PutLe16(b, 8, 32); },
       DbaseError::BadHeader},
      {"record length shorter than the fields", [](std::vector<uint8_t>& b) { PutLe16(b, 10, 20); },
       DbaseError::BadHeader},
      {"record length 0", [](std::vector<uint8_t>& b) { PutLe16(b, 10, 0); }, DbaseError::BadHeader},
      {"no end mark after the descriptors", [](std::vector<uint8_t>& b) { b[32 + 32 * 4] = 'X'; },
       DbaseError::BadHeader},
      {"field without a name", [](std::vector<uint8_t>& b) { b[32 + 32] = 0; }, DbaseError::BadFieldDescriptor},
      {"field of width 0", [](std::vector<uint8_t>& b) { b[32 + 16] = 0; }, DbaseError::BadFieldDescriptor},
      {"end mark where the first field should be", [](std::vector<uint8_t>& b) { b[32] = 0x0D; },
       DbaseError::BadHeader},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    DbfTable t;
    EXPECT_EQ(DbfTable::Open(bytes, t), c.error) << c.what;
    // No failed Open leaves records behind.
    EXPECT_EQ(t.RecordCount(), 0u) << c.what;
  }
  DbfTable t;
  // 31 bytes cannot hold the 32-byte fixed header.
  EXPECT_EQ(DbfTable::Open(std::span<const uint8_t>(good.data(), 31), t), DbaseError::TooShort);
  // 160 bytes hold every descriptor but not the end-mark byte.
  EXPECT_EQ(DbfTable::Open(std::span<const uint8_t>(good.data(), headerLength - 1), t), DbaseError::TooShort);
}

TEST(DbfTable, AReusedTableForgetsTheLastFile) {
  const std::vector<uint8_t> good = SmallTable();
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(good, t), DbaseError::None);
  // Ten bytes with a version byte the table accepts still fail for being too short.
  const std::vector<uint8_t> bad(10, 0x03);
  EXPECT_EQ(DbfTable::Open(bad, t), DbaseError::TooShort);
  EXPECT_TRUE(t.Fields().empty());
  EXPECT_EQ(t.RecordCount(), 0u);
  // Lookups after the failed Open find nothing from the earlier table.
  EXPECT_EQ(t.FindField("veld1"), nullptr);
}

TEST(DbfTable, FieldNamesStopAtTenCharactersOrTheFirstZero) {
  std::vector<uint8_t> bytes = MakeDbf(0x03, {{"ABCDEFGHIJ", 'C', 3}, {"X", 'C', 2}}, {{false, {"abc", "xy"}}});
  // Byte 32 + 10 is the 11th name byte of the first descriptor.
  bytes[32 + 10] = 'K';  // an 11th name byte that should have been 0
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  // The name stops at ten characters despite the stray byte, and the second field still parses
  // because each descriptor keeps its fixed 32-byte slot.
  EXPECT_EQ(t.Fields()[0].Name, "ABCDEFGHIJ");
  EXPECT_EQ(t.Fields()[1].Name, "X");
  EXPECT_EQ(t.FieldText(0, t.Fields()[1]), "xy");
}

TEST(DbfTable, RecordCountFollowsTheHeaderButNeverPassesTheFile) {
  std::vector<uint8_t> bytes = SmallTable();
  DbfTable t;
  // RecordCount is the smaller of the announced count and the number of whole records in the file.
  // Truncated is set only when the file holds fewer than announced.
  PutLe32(bytes, 4, 2);  // fewer announced than present: the rest is not read
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  EXPECT_EQ(t.RecordCount(), 2u);
  EXPECT_FALSE(t.Truncated());
  PutLe32(bytes, 4, 1000000);  // more announced than present
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  EXPECT_EQ(t.RecordCount(), 4u);
  EXPECT_TRUE(t.Truncated());
  // Even the largest 32-bit count still gives the 4 records present.
  PutLe32(bytes, 4, 0xFFFFFFFFu);
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  EXPECT_EQ(t.RecordCount(), 4u);
}

TEST(DbfTable, EveryPrefixGivesAnErrorOrFewerWholeRecords) {
  const std::vector<uint8_t> full = SmallTable();
  DbfTable whole;
  ASSERT_EQ(DbfTable::Open(full, whole), DbaseError::None);
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    DbfTable t;
    // A failing prefix must leave no records. A passing one keeps only whole leading records, and
    // is truncated exactly when it has fewer than the full file.
    if (DbfTable::Open(prefix, t) != DbaseError::None) {
      EXPECT_EQ(t.RecordCount(), 0u) << n;
      continue;
    }
    ASSERT_LE(t.RecordCount(), whole.RecordCount()) << n;
    EXPECT_EQ(t.Truncated(), t.RecordCount() < whole.RecordCount()) << n;
    for (size_t r = 0; r < t.RecordCount(); ++r) {
      for (const DbfField& f : t.Fields()) {
        // Fields are matched by name, so a prefix's layout must agree with the whole file's.
        EXPECT_EQ(t.FieldText(r, f), whole.FieldText(r, *whole.FindField(f.Name))) << n;
      }
    }
  }
}

TEST(DbfTable, MemoBlockNumbers) {
  struct Case {
    const char* text;
    DbaseError error;
    uint32_t block;
  };
  // Leading blanks and leading zeros are accepted, and a blank field means block 0 with no error.
  // 4294967295 is the largest uint32_t, and one more is rejected. An embedded blank, a letter or a
  // minus sign is rejected.
  const Case cases[] = {
      {"         3", DbaseError::None, 3},
      {"0000000012", DbaseError::None, 12},
      {"", DbaseError::None, 0},  // blank: no memo
      {"4294967295", DbaseError::None, 4294967295u},
      {"4294967296", DbaseError::BadMemoReference, 0},
      {"     1 2", DbaseError::BadMemoReference, 0},
      {"12a", DbaseError::BadMemoReference, 0},
      {"-1", DbaseError::BadMemoReference, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = MakeDbf(0x83, {{"TXT", 'C', 2}, {"BLOB", 'M', 10}}, {{false, {"ab", c.text}}});
    DbfTable t;
    ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
    // Starting at 99 shows that MemoBlock overwrites the block on every path, giving 0 on each
    // error.
    uint32_t block = 99;
    EXPECT_EQ(t.MemoBlock(0, *t.FindField("blob"), block), c.error) << c.text;
    EXPECT_EQ(block, c.block) << c.text;
  }
  const std::vector<uint8_t> bytes = MakeDbf(0x83, {{"TXT", 'C', 2}}, {{false, {"12"}}});
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  uint32_t block = 0;
  // A 'C' field has no block number, whatever its digits.
  EXPECT_EQ(t.MemoBlock(0, t.Fields()[0], block), DbaseError::NotAMemoField);
}

TEST(DbfTable, MemoFieldPaddedWithZeroBytesIsRead) {
  std::vector<uint8_t> bytes = MakeDbf(0x83, {{"BLOB", 'M', 10}}, {{false, {"7"}}});
  // Some writers pad with zero bytes instead of blanks.
  for (size_t i = 1; i < 10; ++i) bytes[bytes.size() - 1 - 10 + i] = 0;
  DbfTable t;
  ASSERT_EQ(DbfTable::Open(bytes, t), DbaseError::None);
  uint32_t block = 0;
  EXPECT_EQ(t.MemoBlock(0, t.Fields()[0], block), DbaseError::None);
  EXPECT_EQ(block, 7u);
}

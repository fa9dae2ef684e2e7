/*
 * Tests MemoFile on memo files of three layouts held in memory. dBASE III memos run until an end
 * mark, while dBASE IV and FoxPro memos carry their length in a block header. The Read helper
 * opens the file, reads one block into a vector that already holds bytes, and checks that an error
 * leaves the vector empty. The fixture builders return each memo's block number, so tests address
 * memos by block. Further tests compare Check with Read, read a record's memo through its table
 * with ReadRecordMemo, and derive the memo path with MemoPathFor.
 */
#include <gtest/gtest.h>

#include "dbase/MemoFile.h"
#include "dbase/testing/DbaseFixture.h"

using namespace qrvl::dbase;
using namespace qrvl::dbase::testing;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Read(const Bytes& file, MemoLayout layout, uint32_t block, DbaseError expected = DbaseError::None) {
  MemoFile memo;
  EXPECT_EQ(MemoFile::Open(file, layout, memo), DbaseError::None);
  // The prefilled bytes expose a Read that appends or leaves old data behind.
  Bytes data = {1, 2, 3};
  EXPECT_EQ(memo.Read(block, data), expected) << "block " << block;
  if (expected != DbaseError::None) {
    EXPECT_TRUE(data.empty());
  }
  return data;
}

// A binary memo: every byte value, the dBASE III end mark's byte alone included.
Bytes Binary() {
  Bytes b;
  // Because 7 is odd, i = 0..255 gives every byte value exactly once. The remaining values repeat
  // that cycle.
  for (int i = 0; i < 700; ++i) b.push_back(static_cast<uint8_t>((i * 7) % 256));
  return b;
}

// A memo file of one layout with the block numbers of its memos.
struct MemoSample {
  MemoLayout layout;
  Bytes file;
  std::vector<uint32_t> blocks;
};

MemoSample DbaseIIISample(const std::vector<Bytes>& memos, const Bytes& endMark) {
  MemoSample m{MemoLayout::DbaseIII, {}, {}};
  // DbaseIIIMemo fills m.blocks through its last parameter.
  m.file = DbaseIIIMemo(memos, endMark, m.blocks);
  return m;
}

// A binary memo and a short text, in each layout that carries the length.
MemoSample DbaseIVSample() {
  MemoSample m{MemoLayout::DbaseIV, {}, {}};
  // The same two memos are used with block size 512 here and 64 in FoxProSample, so both sizes are
  // exercised.
  m.file = DbaseIVMemo({Binary(), B("twee")}, 512, m.blocks);
  return m;
}

MemoSample FoxProSample() {
  MemoSample m{MemoLayout::FoxPro, {}, {}};
  m.file = FoxProMemo({Binary(), B("drie")}, 64, m.blocks);
  return m;
}

}  // namespace

TEST(DbaseIIIMemo, EndsAtThePairAndKeepsALoneEndByte) {
  std::vector<uint32_t> blocks;
  // A single end-mark byte inside a memo does not end it when the file uses pairs.
  const Bytes lone =
      B("ab\x1a"
        "cd");
  const Bytes longText(1300, 'x');  // runs over three blocks
  const Bytes file = DbaseIIIMemo({B("huis"), lone, longText, B("")}, B("\x1a\x1a"), blocks);
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[0]), B("huis"));
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[1]), lone);
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[2]), longText);
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[3]), B(""));
  // Block 0 is the memo file's header and reads as an empty memo without error.
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, 0), B(""));  // the header: no memo
}

TEST(DbaseIIIMemo, FilesWithSingleEndBytesAreReadMemoByMemo) {
  std::vector<uint32_t> blocks;
  // With single-byte marks, each memo ends at its own mark and does not run on into the next one.
  const Bytes file = DbaseIIIMemo({B("eerste"), B("tweede"), B("derde")}, B("\x1a"), blocks);
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[0]), B("eerste"));
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[1]), B("tweede"));
  EXPECT_EQ(Read(file, MemoLayout::DbaseIII, blocks[2]), B("derde"));
}

TEST(DbaseIIIMemo, BlocksOutsideTheFileAndMissingEndMarksAreErrors) {
  std::vector<uint32_t> blocks;
  Bytes file = DbaseIIIMemo({B("huis")}, B("\x1a\x1a"), blocks);
  // 1024 bytes are the header block plus one 512-byte block, so block 2 would start at the file's
  // end.
  ASSERT_EQ(file.size(), 1024u);
  Read(file, MemoLayout::DbaseIII, 2, DbaseError::MemoOutsideFile);
  Read(file, MemoLayout::DbaseIII, 0xFFFFFFFFu, DbaseError::MemoOutsideFile);
  // 512 + 4 keeps block 1 with "huis" but cuts off its mark.
  file.resize(512 + 4);  // the memo without its end mark
  Read(file, MemoLayout::DbaseIII, 1, DbaseError::MemoNotTerminated);
}

TEST(DbaseIVMemo, LengthComesFromTheBlockAndBinaryDataSurvives) {
  for (uint16_t blockSize : {uint16_t{512}, uint16_t{64}, uint16_t{1024}}) {
    std::vector<uint32_t> blocks;
    const Bytes file = DbaseIVMemo({Binary(), B(""), B("kort")}, blockSize, blocks);
    MemoFile memo;
    ASSERT_EQ(MemoFile::Open(file, MemoLayout::DbaseIV, memo), DbaseError::None);
    // BlockSize reports the size written in the header by DbaseIVMemo.
    EXPECT_EQ(memo.BlockSize(), blockSize);
    EXPECT_EQ(Read(file, MemoLayout::DbaseIV, blocks[0]), Binary()) << blockSize;
    EXPECT_EQ(Read(file, MemoLayout::DbaseIV, blocks[1]), B("")) << blockSize;
    EXPECT_EQ(Read(file, MemoLayout::DbaseIV, blocks[2]), B("kort")) << blockSize;
  }
}

TEST(DbaseIVMemo, DamagedBlocksAreErrors) {
  std::vector<uint32_t> blocks;
  const Bytes good = DbaseIVMemo({B("huis")}, 512, blocks);
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    DbaseError error;
  };
  // Block 1 starts at byte 512. Its signature is at 512, its start offset at 514 and its 32-bit
  // little-endian length at 516. The length counts the block header itself, so 7 is too small. A
  // file cut at 515 ends before the length field.
  const Case cases[] = {
      {"no signature", [](Bytes& f) { f[512] = 0x00; }, DbaseError::BadMemoBlock},
      {"other start offset", [](Bytes& f) { f[514] = 0x10; }, DbaseError::BadMemoBlock},
      {"length below its own header", [](Bytes& f) { PutLe32(f, 516, 7); }, DbaseError::BadMemoBlock},
      {"length beyond the file", [](Bytes& f) { PutLe32(f, 516, 513); }, DbaseError::MemoOutsideFile},
      {"largest length", [](Bytes& f) { PutLe32(f, 516, 0xFFFFFFFFu); }, DbaseError::MemoOutsideFile},
      {"file ends inside the block header", [](Bytes& f) { f.resize(515); }, DbaseError::MemoOutsideFile},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    c.damage(file);
    SCOPED_TRACE(c.what);
    Read(file, MemoLayout::DbaseIV, 1, c.error);
  }
  // Block 2 lies past the end of the one-memo file.
  Read(good, MemoLayout::DbaseIV, 2, DbaseError::MemoOutsideFile);
}

TEST(DbaseIVMemo, HeaderGivesTheBlockSize) {
  MemoFile memo;
  // 21 bytes are too few for the header.
  EXPECT_EQ(MemoFile::Open(Bytes(21, 0), MemoLayout::DbaseIV, memo), DbaseError::BadMemoHeader);
  ASSERT_EQ(MemoFile::Open(Bytes(512, 0), MemoLayout::DbaseIV, memo), DbaseError::None);
  // A block size of 0 in a dBASE IV header is read as 512.
  EXPECT_EQ(memo.BlockSize(), 512u);  // 0 in the header
  // Open refuses layout None before looking at the bytes' contents.
  EXPECT_EQ(MemoFile::Open(Bytes(512, 0), MemoLayout::None, memo), DbaseError::NoMemoFile);
}

TEST(FoxProMemo, BigEndianBlockSizeAndLength) {
  std::vector<uint32_t> blocks;
  const Bytes file = FoxProMemo({Binary(), B("tekst")}, 64, blocks);
  EXPECT_EQ(Read(file, MemoLayout::FoxPro, blocks[0]), Binary());
  EXPECT_EQ(Read(file, MemoLayout::FoxPro, blocks[1]), B("tekst"));
  Bytes cut = file;
  cut.resize(cut.size() - 1);
  // Dropping the file's last byte cuts off the end of the last memo, so that memo gives
  // MemoOutsideFile.
  Read(cut, MemoLayout::FoxPro, blocks[1], DbaseError::MemoOutsideFile);
  MemoFile memo;
  // Unlike dBASE IV, a FoxPro header with block size 0 is rejected.
  EXPECT_EQ(MemoFile::Open(Bytes(512, 0), MemoLayout::FoxPro, memo), DbaseError::BadMemoHeader);
  EXPECT_EQ(MemoFile::Open(Bytes(7, 0), MemoLayout::FoxPro, memo), DbaseError::BadMemoHeader);
}

TEST(MemoFiles, EveryPrefixGivesTheWholeMemoOrAnError) {
  const MemoSample layouts[] = {DbaseIIISample({B("een"), Bytes(600, 'z')}, B("\x1a\x1a")), DbaseIVSample(),
                                FoxProSample()};
  for (const MemoSample& l : layouts) {
    std::vector<Bytes> whole;
    for (uint32_t block : l.blocks) whole.push_back(Read(l.file, l.layout, block));
    for (size_t n = 0; n <= l.file.size(); ++n) {
      const Bytes prefix(l.file.begin(), l.file.begin() + static_cast<std::ptrdiff_t>(n));
      MemoFile memo;
      // A prefix whose header does not open is skipped. Otherwise each memo must read in full as
      // from the whole file, or fail and leave data empty.
      if (MemoFile::Open(prefix, l.layout, memo) != DbaseError::None) continue;
      for (size_t i = 0; i < l.blocks.size(); ++i) {
        Bytes data;
        if (memo.Read(l.blocks[i], data) == DbaseError::None) {
          EXPECT_EQ(data, whole[i]) << "prefix " << n << " memo " << i;
        } else {
          EXPECT_TRUE(data.empty());
        }
      }
    }
  }
}

// Check tells without reading what Read would give, for every block number
// of every prefix of files with pair marks, single marks, no marks, and
// memos that carry their length.
TEST(MemoFiles, CheckGivesWhatReadWouldGive) {
  // The dBASE III files use pair marks with a lone mark inside a memo, single marks, and no marks
  // at all.
  const MemoSample layouts[] = {DbaseIIISample({B("een"), Bytes(600, 'z'),
                                                B("a\x1a"
                                                  "b")},
                                               B("\x1a\x1a")),
                                DbaseIIISample({B("een"), Bytes(600, 'z')}, B("\x1a")),
                                DbaseIIISample({B("no"), B("marks")}, B("")), DbaseIVSample(), FoxProSample()};
  for (const MemoSample& l : layouts) {
    // Every seventh prefix length keeps the run time down while still cutting at many places in
    // headers and memos.
    for (size_t n = 0; n <= l.file.size(); n += 7) {
      const Bytes prefix(l.file.begin(), l.file.begin() + static_cast<std::ptrdiff_t>(n));
      MemoFile memo;
      if (MemoFile::Open(prefix, l.layout, memo) != DbaseError::None) continue;
      // Block numbers run two past the last block the prefix could hold, so blocks outside the
      // file are checked too.
      for (uint32_t block = 0; block < 2 + n / memo.BlockSize(); ++block) {
        Bytes data;
        EXPECT_EQ(memo.Check(block), memo.Read(block, data)) << "prefix " << n << " block " << block;
      }
    }
  }
}

TEST(MemoFiles, RecordMemoGoesThroughTheTable) {
  std::vector<uint32_t> blocks;
  const Bytes memoBytes = DbaseIIIMemo({B("geluid")}, B("\x1a\x1a"), blocks);
  const Bytes dbf =
      MakeDbf(0x83, {{"WORD", 'C', 4}, {"BLOB", 'M', 10}},
              {{false, {"huis", MemoRef(blocks[0])}}, {false, {"weg", ""}}, {false, {"boom", MemoRef(9)}}});
  DbfTable table;
  ASSERT_EQ(DbfTable::Open(dbf, table), DbaseError::None);
  MemoFile memo;
  ASSERT_EQ(MemoFile::Open(memoBytes, table.Memo(), memo), DbaseError::None);
  const DbfField& blob = *table.FindField("blob");
  Bytes data;
  EXPECT_EQ(ReadRecordMemo(table, memo, 0, blob, data), DbaseError::None);
  EXPECT_EQ(data, B("geluid"));
  EXPECT_EQ(ReadRecordMemo(table, memo, 1, blob, data), DbaseError::None);
  // A blank memo field is not an error. It gives empty data.
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(ReadRecordMemo(table, memo, 2, blob, data), DbaseError::MemoOutsideFile);
  EXPECT_EQ(ReadRecordMemo(table, memo, 0, *table.FindField("word"), data), DbaseError::NotAMemoField);

  const Bytes plain = MakeDbf(0x03, {{"BLOB", 'M', 10}}, {{false, {"1"}}});
  DbfTable noMemo;
  ASSERT_EQ(DbfTable::Open(plain, noMemo), DbaseError::None);
  // Version 0x03 has memo layout None, so the table's layout decides the result and the open memo
  // file passed in is not used.
  EXPECT_EQ(ReadRecordMemo(noMemo, memo, 0, noMemo.Fields()[0], data), DbaseError::NoMemoFile);
}

TEST(MemoFiles, PathBesideTheTable) {
  struct Case {
    const char* table;
    MemoLayout layout;
    const char* memo;
  };
  // dBASE III and IV give ".DBT" and FoxPro gives ".FPT", in upper case whatever the table's case.
  // Layout None drops the extension without adding one. Only the part after the last separator is
  // changed, both "\\" and "/" count as separators, and a name without an extension gets one
  // appended.
  const Case cases[] = {
      {"C:\\course\\Lexicon\\Lexicon.DBF", MemoLayout::DbaseIII, "C:\\course\\Lexicon\\Lexicon.DBT"},
      {"\\Lexicon\\Lexicon.DBF", MemoLayout::DbaseIV, "\\Lexicon\\Lexicon.DBT"},
      {"/srv/lexicon/Lexicon.dbf", MemoLayout::FoxPro, "/srv/lexicon/Lexicon.FPT"},
      // Only the file name's extension goes: a dot in a folder's name stays.
      {"C:\\v1.2\\Lexicon", MemoLayout::DbaseIV, "C:\\v1.2\\Lexicon.DBT"},
      {"d:/v1.2/table.old.dbf", MemoLayout::DbaseIV, "d:/v1.2/table.old.DBT"},
      {"Lexicon.DBF", MemoLayout::FoxPro, "Lexicon.FPT"},
      {"Lexicon.DBF", MemoLayout::None, "Lexicon"},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoPathFor(c.table, c.layout), c.memo) << c.table;
}

// The memo file read at positions must give every memo exactly as the whole
// file gives it, and read no more of the file than the memo asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dbase/MemoFile.h"
#include "dbase/MemoStream.h"
#include "dbase/testing/DbaseFixture.h"

using namespace qrvl::dbase;
using namespace qrvl::dbase::testing;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct MemoCase {
  const char* what;
  MemoLayout layout;
  Bytes file;
};

// Files of every layout, sound and damaged, with the dBASE III end marks in
// every arrangement that decides where a memo ends.
std::vector<MemoCase> Cases() {
  std::vector<uint32_t> blocks;
  Bytes binary;
  for (int i = 0; i < 700; ++i) binary.push_back(static_cast<uint8_t>((i * 7) % 256));
  std::vector<MemoCase> cases = {
      {"III pairs", MemoLayout::DbaseIII,
       DbaseIIIMemo({StreamBytes("huis"),
                     StreamBytes("ab\x1a"
                                 "cd"),
                     Bytes(1300, 'x'), StreamBytes("")},
                    StreamBytes("\x1a\x1a"), blocks)},
      {"III single marks", MemoLayout::DbaseIII,
       DbaseIIIMemo({StreamBytes("eerste"), StreamBytes("tweede"), StreamBytes("derde")}, StreamBytes("\x1a"), blocks)},
      {"IV", MemoLayout::DbaseIV, DbaseIVMemo({binary, StreamBytes(""), StreamBytes("kort")}, 64, blocks)},
      {"FoxPro", MemoLayout::FoxPro, FoxProMemo({binary, StreamBytes("tekst")}, 64, blocks)},
  };
  // Single marks first, a pair only much later: the memos before it run to the pair.
  Bytes late = DbaseIIIMemo({StreamBytes("een"), StreamBytes("twee")}, StreamBytes("\x1a"), blocks);
  late.resize(size_t{200} * 1024, 'y');
  late.push_back(0x1A);
  late.push_back(0x1A);
  cases.push_back({"III pair after 200 KiB", MemoLayout::DbaseIII, late});
  // A pair that straddles a 64 KiB boundary, after no single mark.
  Bytes straddle(512, 0);
  straddle.resize(size_t{64} * 1024 - 1, 'z');
  straddle.push_back(0x1A);
  straddle.push_back(0x1A);
  cases.push_back({"III pair across 64 KiB", MemoLayout::DbaseIII, straddle});
  Bytes unterminated(512, 0);
  unterminated.resize(size_t{100} * 1024, 'q');
  cases.push_back({"III without marks", MemoLayout::DbaseIII, unterminated});
  Bytes badIV = DbaseIVMemo({StreamBytes("huis")}, 512, blocks);
  PutLe32(badIV, 516, 0xFFFFFFFFu);
  cases.push_back({"IV length beyond the file", MemoLayout::DbaseIV, badIV});
  Bytes cutFox = FoxProMemo({binary}, 64, blocks);
  cutFox.resize(cutFox.size() - 1);
  cases.push_back({"FoxPro cut short", MemoLayout::FoxPro, cutFox});
  cases.push_back({"IV header too short", MemoLayout::DbaseIV, Bytes(21, 0)});
  cases.push_back({"FoxPro block size 0", MemoLayout::FoxPro, Bytes(512, 0)});
  return cases;
}

}  // namespace

TEST(MemoStream, EveryBlockReadsAsFromTheWholeFile) {
  for (const MemoCase& c : Cases()) {
    MemoFile whole;
    const DbaseError opened = MemoFile::Open(c.file, c.layout, whole);
    const uint32_t lastBlock = static_cast<uint32_t>(c.file.size() / 64 + 2);
    // Every block of the small files; a sample of the large ones, whose memos run to their end.
    const uint32_t step = std::max<uint32_t>(1, lastBlock / 64);
    for (size_t piece : {size_t{1} << 30, size_t{1}, size_t{511}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      PositionedPieces pieces{c.file, piece};
      MemoStream streamed;
      ASSERT_EQ(MemoStream::Open(pieces.Source(), c.layout, streamed), opened);
      if (opened != DbaseError::None) continue;
      for (uint32_t block = 0; block <= lastBlock; block += step) {
        Bytes expected, got = {9, 9};
        const DbaseError e = whole.Read(block, expected);
        EXPECT_EQ(streamed.Read(block, got), e) << "block " << block;
        EXPECT_EQ(got, expected) << "block " << block;
      }
    }
  }
}

// Only the block header and the memo: a lookup of one sound in a large media
// file reads that sound.
TEST(MemoStream, ReadsOnlyTheMemoAskedFor) {
  std::vector<uint32_t> blocks;
  std::vector<Bytes> memos(200, Bytes(5000, 'm'));
  memos[150] = StreamBytes("gezocht");
  for (const MemoLayout layout : {MemoLayout::DbaseIV, MemoLayout::FoxPro}) {
    blocks.clear();
    PositionedPieces pieces{layout == MemoLayout::DbaseIV ? DbaseIVMemo(memos, 512, blocks)
                                                          : FoxProMemo(memos, 512, blocks)};
    MemoStream memo;
    ASSERT_EQ(MemoStream::Open(pieces.Source(), layout, memo), DbaseError::None);
    Bytes data;
    ASSERT_EQ(memo.Read(blocks[150], data), DbaseError::None);
    EXPECT_EQ(data, StreamBytes("gezocht"));
    EXPECT_LE(pieces.bytesRead, 22u + 8u + 7u) << "of " << pieces.bytes.size();
  }
  blocks.clear();
  PositionedPieces pieces{DbaseIIIMemo(memos, StreamBytes("\x1a\x1a"), blocks)};
  MemoStream memo;
  ASSERT_EQ(MemoStream::Open(pieces.Source(), MemoLayout::DbaseIII, memo), DbaseError::None);
  Bytes data;
  ASSERT_EQ(memo.Read(blocks[150], data), DbaseError::None);
  EXPECT_EQ(data, StreamBytes("gezocht"));
  // The end mark is searched a piece at a time from the memo's block on.
  EXPECT_LE(pieces.bytesRead, 64u * 1024) << "of " << pieces.bytes.size();
}

// A read error or a file that ends before the size it had gives an error and
// no part of a memo, in every layout.
TEST(MemoStream, ReadErrorsAndShrunkFilesGiveNoPartOfAMemo) {
  std::vector<uint32_t> blocks;
  const Bytes text(3000, 't');
  const struct {
    MemoLayout layout;
    Bytes file;
  } files[] = {
      {MemoLayout::DbaseIII, DbaseIIIMemo({text}, StreamBytes("\x1a\x1a"), blocks)},
      {MemoLayout::DbaseIV, DbaseIVMemo({text}, 512, blocks)},
      {MemoLayout::FoxPro, FoxProMemo({text}, 512, blocks)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(static_cast<int>(f.layout));
    PositionedPieces failing{f.file, 100, 2000};
    MemoStream memo;
    ASSERT_EQ(MemoStream::Open(failing.Source(), f.layout, memo), DbaseError::None);
    Bytes data = {1};
    EXPECT_EQ(memo.Read(1, data), DbaseError::ReadError);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(failing.failed);

    PositionedPieces shrunk{f.file};
    MemoSource source = shrunk.Source();
    shrunk.bytes.resize(1500);  // after the size was taken
    ASSERT_EQ(MemoStream::Open(std::move(source), f.layout, memo), DbaseError::None);
    data = {1};
    EXPECT_EQ(memo.Read(1, data), DbaseError::ReadError);
    EXPECT_TRUE(data.empty());
  }
  PositionedPieces header{DbaseIVMemo({text}, 512, blocks), SIZE_MAX, 10};
  MemoStream memo;
  EXPECT_EQ(MemoStream::Open(header.Source(), MemoLayout::DbaseIV, memo), DbaseError::ReadError);
}

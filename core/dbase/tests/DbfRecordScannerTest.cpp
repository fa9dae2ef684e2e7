/*
 * Checks that DbfRecordScanner, fed a table through a StreamReader a piece at a time, hands out
 * runs of records that together equal what DbfTable::Open gives for the whole file in memory. Scan
 * calls Open once and then Next until it returns false, turning every record into a text line with
 * RecordText. Whole does the same for the in-memory table, so the two lists compare directly.
 * PieceStream from the fixture supplies the bytes, can fail at a chosen byte, and reports how far
 * it was read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "dbase/DbfRecordScanner.h"
#include "dbase/DbfTable.h"
#include "dbase/testing/DbaseFixture.h"

using namespace qrvl::dbase;
using namespace qrvl::dbase::testing;

namespace {

const std::vector<FixtureField> kScannerFields = {{"veld1", 'C', 12}, {"LEXTYPE", 'C', 6}, {"BLOB", 'M', 10}};
// The leading byte is the record's deletion flag, followed by the three field widths: 1 + 12 + 6 +
// 10 = 29 bytes.
constexpr size_t kRecordLength = 1 + 12 + 6 + 10;

// Record i is deleted when i % 3 == 1 (records 1, 4, 7, ...). LEXTYPE is "A,B" for odd i and "C"
// for even i, and the memo reference is i itself. This gives every run a mix of flags and values.
std::vector<uint8_t> Table(size_t records) {
  std::vector<FixtureRecord> r;
  for (size_t i = 0; i < records; ++i) {
    r.push_back({i % 3 == 1, {"word" + std::to_string(i), i % 2 ? "A,B" : "C", MemoRef(static_cast<uint32_t>(i))}});
  }
  return MakeDbf(0x83, kScannerFields, r);
}

// Every record the scanner hands out, as "flag|field|field|...", in file order.
struct Scanned {
  // Holds the result of Open. When it is not None, records stays empty.
  DbaseError error = DbaseError::None;
  std::vector<std::string> records;
  // Copied from ReadFailed after the loop, because a read error after Open does not change the
  // error.
  bool readFailed = false;
};

// Uses "*" for a deleted record and a blank otherwise, then each field's raw text including its
// padding. Two lists are therefore equal only when every flag and every field byte matches.
std::string RecordText(const DbfTable& t, size_t r) {
  std::string s = t.IsDeleted(r) ? "*" : " ";
  for (const DbfField& f : t.Fields()) s += "|" + std::string(t.FieldText(r, f));
  return s;
}

Scanned Scan(PieceStream& stream, size_t runBytes) {
  const StreamReader reader = stream.Reader();
  DbfRecordScanner scanner(reader, runBytes);
  Scanned s;
  s.error = scanner.Open();
  if (s.error != DbaseError::None) return s;
  DbfTable run;
  size_t first = 0;
  while (scanner.Next(run, first)) {
    // The first index of each run must equal the number of records collected so far. This proves
    // the runs are contiguous, in file order, with no gaps or overlaps.
    EXPECT_EQ(first, s.records.size());
    EXPECT_GT(run.RecordCount(), 0u);
    // A run never carries a cut-off record; a partial record is left out instead of being marked.
    EXPECT_FALSE(run.Truncated());
    for (size_t r = 0; r < run.RecordCount(); ++r) s.records.push_back(RecordText(run, r));
  }
  s.readFailed = scanner.ReadFailed();
  return s;
}

// When DbfTable::Open fails, RecordCount is 0, as DbfTableTest expects, so records stays empty and
// only error is compared.
Scanned Whole(const std::vector<uint8_t>& bytes) {
  DbfTable t;
  Scanned s;
  s.error = DbfTable::Open(bytes, t);
  for (size_t r = 0; r < t.RecordCount(); ++r) s.records.push_back(RecordText(t, r));
  return s;
}

// Sizes 0 and 1 are smaller than one record, yet the test still expects every record, so each run
// holds at least one record. 3 * 29 + 5 = 92 leaves 5 bytes of slack after three records.
const size_t kRunSizes[] = {
    0, 1, kRecordLength - 1, kRecordLength, kRecordLength + 1, 3 * kRecordLength + 5, kDefaultRunBytes};
// The largest value lets a single read take the whole file at once.
const size_t kPieces[] = {
    1, 2, 7, kRecordLength - 1, kRecordLength, kRecordLength + 1, 100, std::numeric_limits<size_t>::max()};

}  // namespace

// Seven run sizes times eight piece sizes make 56 scans, and each must match the same 23 records.
TEST(DbfRecordScanner, RunsHoldTheRecordsOfTheWholeFileInOrder) {
  const std::vector<uint8_t> bytes = Table(23);
  const Scanned whole = Whole(bytes);
  ASSERT_EQ(whole.records.size(), 23u);
  for (size_t run : kRunSizes) {
    for (size_t piece : kPieces) {
      PieceStream stream{bytes, piece};
      const Scanned s = Scan(stream, run);
      EXPECT_EQ(s.error, DbaseError::None) << run << " " << piece;
      EXPECT_EQ(s.records, whole.records) << run << " " << piece;
      EXPECT_FALSE(s.readFailed);
    }
  }
}

TEST(DbfRecordScanner, TheHeaderGivesTheLayoutAndNoRecords) {
  PieceStream stream{Table(5)};
  const StreamReader reader = stream.Reader();
  DbfRecordScanner scanner(reader);
  ASSERT_EQ(scanner.Open(), DbaseError::None);
  EXPECT_EQ(scanner.Header().Fields().size(), 3u);
  EXPECT_EQ(scanner.Header().RecordLength(), kRecordLength);
  // 129 bytes: the 32-byte fixed header, one 32-byte descriptor per field, and one end-mark byte.
  EXPECT_EQ(scanner.Header().HeaderLength(), 32u + 32 * 3 + 1);
  EXPECT_EQ(scanner.Header().AnnouncedCount(), 5u);
  // AnnouncedCount is the count stored in the header (5). RecordCount stays 0 because Header
  // parses no records.
  EXPECT_EQ(scanner.Header().RecordCount(), 0u);
  EXPECT_EQ(scanner.Header().Memo(), MemoLayout::DbaseIII);
}

// Cut anywhere, in the header or inside a record: the same error as the
// whole file's, or the same whole records.
TEST(DbfRecordScanner, EveryPrefixReadsLikeTheWholePrefix) {
  // Every length from 0 up to the full size is tried, including cuts inside the header, inside a
  // descriptor and inside a record.
  const std::vector<uint8_t> full = Table(6);
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const Scanned whole = Whole(prefix);
    for (size_t run : {size_t{1}, 2 * kRecordLength, kDefaultRunBytes}) {
      for (size_t piece : {size_t{5}, std::numeric_limits<size_t>::max()}) {
        PieceStream stream{prefix, piece};
        const Scanned s = Scan(stream, run);
        // A cut inside the header gives the same error as DbfTable, for example TooShort for fewer
        // than 32 bytes.
        EXPECT_EQ(s.error, whole.error) << n;
        EXPECT_EQ(s.records, whole.records) << n << " " << run << " " << piece;
      }
    }
  }
}

TEST(DbfRecordScanner, TheHeaderCountLimitsTheRecordsAndTheRestIsNotRead) {
  std::vector<uint8_t> bytes = Table(10);
  // Offset 4 holds the 32-bit record count, which drops here from 10 to 4.
  PutLe32(bytes, 4, 4);
  const Scanned whole = Whole(bytes);
  ASSERT_EQ(whole.records.size(), 4u);
  PieceStream stream{bytes};
  EXPECT_EQ(Scan(stream, kDefaultRunBytes).records, whole.records);
  // 129 + 4 * 29 = 245. The scanner stops at the last announced record and never reads the six
  // records after it.
  EXPECT_EQ(stream.pos, 32u + 32 * 3 + 1 + 4 * kRecordLength);  // not one byte more

  // A count of 0 gives an empty scan that is not an error.
  PutLe32(bytes, 4, 0);
  PieceStream empty{bytes};
  const Scanned none = Scan(empty, kDefaultRunBytes);
  EXPECT_EQ(none.error, DbaseError::None);
  EXPECT_TRUE(none.records.empty());
}

TEST(DbfRecordScanner, DamagedHeadersGiveTheErrorsOfTheWholeFile) {
  std::vector<uint8_t> bytes = Table(2);
  PutLe16(bytes, 10, 0);  // record length 0
  PieceStream stream{bytes};
  EXPECT_EQ(Scan(stream, 1).error, DbaseError::BadHeader);
  bytes = Table(2);
  // Version byte 0x30 is one that DbfTableTest lists as unsupported.
  bytes[0] = 0x30;
  PieceStream other{bytes};
  EXPECT_EQ(Scan(other, 1).error, DbaseError::UnsupportedVersion);
}

TEST(DbfRecordScanner, AReadErrorEndsTheScan) {
  const std::vector<uint8_t> bytes = Table(9);
  const size_t header = 32 + 32 * 3 + 1;
  const Scanned whole = Whole(bytes);
  // Each of these failure points (0, 10, 40, 128) lies inside the 129-byte header, so Open itself
  // reports ReadError.
  for (size_t failAt : {size_t{0}, size_t{10}, size_t{40}, header - 1}) {
    PieceStream stream{bytes, 3, failAt};
    EXPECT_EQ(Scan(stream, 2 * kRecordLength).error, DbaseError::ReadError) << failAt;
  }
  // In the records: the runs before the error, whole, then the end.
  for (size_t failAt = header; failAt < bytes.size() - 1; failAt += 13) {
    PieceStream stream{bytes, 5, failAt};
    const Scanned s = Scan(stream, 2 * kRecordLength);
    EXPECT_EQ(s.error, DbaseError::None);
    EXPECT_TRUE(s.readFailed) << failAt;
    // Each run is 58 bytes (two records), and only the runs wholly read before the failure are
    // delivered. For example, failAt = 129 + 65 = 194 gives (194 - 129) / 58 = 1 run, which is 2
    // records.
    const size_t runsBefore = (failAt - header) / (2 * kRecordLength);
    ASSERT_EQ(s.records.size(), 2 * runsBefore) << failAt;
    // The delivered records must be exactly the first records of the whole file.
    EXPECT_TRUE(std::equal(s.records.begin(), s.records.end(), whole.records.begin()));
  }
}

TEST(DbfRecordScanner, OneBufferServesEveryRun) {
  // 1000 records of 29 bytes through runs of at most 290 bytes: the stream
  // is asked for at most one run at a time, never for the whole file.
  PieceStream stream{Table(1000)};
  size_t largest = 0;
  const StreamReader inner = stream.Reader();
  // Wraps the inner reader to record the largest request, proving the scanner never asks for more
  // than one run's bytes.
  const StreamReader reader = [&](std::span<uint8_t> into, size_t& got) {
    largest = std::max(largest, into.size());
    return inner(into, got);
  };
  DbfRecordScanner scanner(reader, 10 * kRecordLength);
  ASSERT_EQ(scanner.Open(), DbaseError::None);
  DbfTable run;
  size_t first = 0;
  size_t records = 0;
  const uint8_t* buffer = nullptr;
  while (scanner.Next(run, first)) {
    // 1000 records divide evenly into 100 runs of exactly 10 records.
    EXPECT_EQ(run.RecordCount(), 10u);
    // Field 0 starts at offset 1, so one byte before its text is the start of the record inside
    // the scanner's buffer.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(run.FieldText(0, run.Fields()[0]).data()) - 1;
    if (buffer == nullptr) buffer = at;
    // The same address on every run shows that each run is parsed in place in one reused buffer.
    EXPECT_EQ(at, buffer);
    records += run.RecordCount();
  }
  EXPECT_EQ(records, 1000u);
  EXPECT_LE(largest, 10 * kRecordLength);
}

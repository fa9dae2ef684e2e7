/*
 * Tests ZipWriter by building archives in memory and reading them back with ZipReader. A fixed
 * random source makes the encryption headers repeatable, so output can be compared byte for byte
 * with the golden hex fixture. The tests also check the check byte in the encryption header, raw
 * copying of local and central records between archives, and the size and count limits of a zip
 * without Zip64. Raw-copy sources mix the writer's own entries with hand-built streamed entries
 * from BuildStreamedArchive.
 */
#include <gtest/gtest.h>

#include "GoldenArchive.h"
#include "ZipTestSupport.h"
#include "zip/PkwareCipher.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

using namespace qrvl::zip;
using namespace qrvl::zip::test;

namespace {

// Seed 2024 fixes the random bytes that go in front of encrypted data, so the same inputs always
// give the same archive bytes. EXPECT is used rather than ASSERT because ASSERT cannot return from
// a function that returns a value.
std::vector<uint8_t> MakeGolden() {
  ZipWriter writer(FixedRandom(2024));
  for (const GoldenInput& in : GoldenInputs()) {
    EXPECT_EQ(writer.AddEntry(in.Name, Bytes(in.Text), in.Options), ZipError::None);
  }
  EXPECT_EQ(writer.SetComment(GoldenComment()), ZipError::None);
  return writer.Finish();
}

}  // namespace

TEST(ZipWriter, SameInputGivesTheGoldenArchive) {
  const auto archive = MakeGolden();
  const auto golden = FromHex(kGoldenHex);
  // On a mismatch the archive is printed in the hex layout FromHex reads, 32 bytes per line.
  EXPECT_EQ(archive, golden) << ToHex(archive);
  ZipReader reader;
  ASSERT_EQ(reader.Open(golden), ZipError::None);
  const auto inputs = GoldenInputs();
  ASSERT_EQ(reader.Entries().size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Extract(i, out, inputs[i].Options.Password), ZipError::None);
    EXPECT_EQ(out, Bytes(inputs[i].Text));
  }
}

// The header in front of encrypted data: 11 bytes from the random source,
// then the high byte of the CRC; no data descriptor, so readers that check
// the CRC byte (not the time) accept it.
TEST(ZipWriter, EncryptionHeaderCarriesTheCrcCheckByte) {
  const auto data = TestData(1000, 3);
  for (bool deflate : {true, false}) {
    EntryOptions options;
    options.Deflate = deflate;
    options.Password = "Tolvik_38";
    options.DosTime = 0xFFFF;  // would give another check byte if the time were used
    ZipWriter writer(FixedRandom(11));
    ASSERT_EQ(writer.AddEntry("x", data, options), ZipError::None);
    const auto archive = writer.Finish();
    ZipReader reader;
    ASSERT_EQ(reader.Open(archive), ZipError::None);
    const ZipEntry& e = reader.Entries()[0];
    EXPECT_EQ(e.Flags, 1);  // encrypted, no descriptor
    EXPECT_EQ(qrvl::bytes::ReadLe16(archive, format::local::kFlags), 1);
    EXPECT_EQ(qrvl::bytes::ReadLe32(archive, format::local::kCrc), e.Crc32);  // the local header has the real CRC
    // The 12-byte encryption header starts at 31: 30 bytes of fixed local header plus the one-byte
    // name "x". It runs to 43.
    std::vector<uint8_t> header(archive.begin() + 31, archive.begin() + 43);
    PkwareCipher("Tolvik_38").Decrypt(header);
    std::vector<uint8_t> random(11);
    // A new FixedRandom(11) replays the writer's sequence. The test expects the header's first 11
    // bytes to be the first 11 bytes the source gives.
    FixedRandom(11)(random);
    EXPECT_TRUE(std::equal(random.begin(), random.end(), header.begin()));
    EXPECT_EQ(header[11], e.Crc32 >> 24);
    // The compressed size includes the 12-byte header. It is the whole archive minus the 31-byte
    // local header with name, the 47-byte central record (46 + name) and the 22-byte end record;
    // no descriptor follows the data.
    EXPECT_EQ(e.CompressedSize, archive.size() - 31 - (46 + 1) - 22);
  }
}

TEST(ZipWriter, RawCopyKeepsLocalAndCentralRecords) {
  // Source: our own entries and streamed ones with descriptors, and a
  // central record with an extra field and a comment of its own.
  auto streamed = BuildStreamedArchive(
      {{"s1", TestData(400, 1), true, "Tolvik_38", true}, {"s2", TestData(400, 2), false, "", false}});
  ZipReader streamedReader;
  ASSERT_EQ(streamedReader.Open(streamed), ZipError::None);
  ZipWriter first(FixedRandom(1));
  ASSERT_EQ(first.AddEntry("w1", TestData(300, 3)), ZipError::None);
  ASSERT_EQ(first.AddRawEntry(streamedReader, 0), ZipError::None);
  ASSERT_EQ(first.AddRawEntry(streamedReader, 1), ZipError::None);
  const auto source = first.Finish();

  ZipReader src;
  ASSERT_EQ(src.Open(source), ZipError::None);
  ASSERT_EQ(src.Entries().size(), 3u);
  // Copy in reverse order so that every offset changes.
  ZipWriter copy(FixedRandom(2));
  ASSERT_EQ(copy.AddEntry("new", TestData(50, 4)), ZipError::None);
  // The condition `i-- > 0` makes the loop visit i = 2, 1, 0.
  for (size_t i = 3; i-- > 0;) {
    ASSERT_EQ(copy.AddRawEntry(src, i), ZipError::None);
  }
  const auto result = copy.Finish();
  ZipReader dst;
  ASSERT_EQ(dst.Open(result), ZipError::None);
  ASSERT_EQ(dst.Entries().size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    // "new" takes index 0, so source entry i lands at 3 - i. For example, entry 0 becomes 3 and
    // entry 2 becomes 1.
    const size_t j = 3 - i;
    SCOPED_TRACE(src.Entries()[i].Name);
    std::span<const uint8_t> a, b, ca, cb;
    ASSERT_EQ(src.RawEntry(i, a), ZipError::None);
    ASSERT_EQ(dst.RawEntry(j, b), ZipError::None);
    EXPECT_TRUE(std::ranges::equal(a, b));
    ASSERT_EQ(src.RawCentralRecord(i, ca), ZipError::None);
    ASSERT_EQ(dst.RawCentralRecord(j, cb), ZipError::None);
    ASSERT_EQ(ca.size(), cb.size());
    // Bytes 42 to 45 of a central record hold the local header offset, the only part that differs.
    // The line after this one checks that the new offset points at the copied local record.
    EXPECT_TRUE(std::equal(ca.begin(), ca.begin() + 42, cb.begin()));
    EXPECT_TRUE(std::equal(ca.begin() + 46, ca.end(), cb.begin() + 46));
    EXPECT_EQ(dst.Entries()[j].LocalHeaderOffset, static_cast<size_t>(b.data() - result.data()));
    std::vector<uint8_t> x, y;
    EXPECT_EQ(src.Extract(i, x, "Tolvik_38"), ZipError::None);
    EXPECT_EQ(dst.Extract(j, y, "Tolvik_38"), ZipError::None);
    EXPECT_EQ(x, y);
  }
}

TEST(ZipWriter, RawCopyOfCentralExtraAndComment) {
  // A central record with an extra field and a file comment, made by patching.
  ZipWriter w(FixedRandom(1));
  ASSERT_EQ(w.AddEntry("a", Bytes("alpha")), ZipError::None);
  auto archive = w.Finish();
  const size_t dir = CentralOffset(archive);
  const std::vector<uint8_t> tail = {0xCA, 0xFE, 2, 0, 'x', 'y', 'n', 'o', 't', 'e'};
  // The 10 bytes go after the 46-byte fixed part and the one-byte name "a". They are a 4-byte
  // extra header with length 2 and the bytes "xy", then the comment "note".
  archive.insert(archive.begin() + static_cast<std::ptrdiff_t>(dir + 46 + 1), tail.begin(), tail.end());
  qrvl::bytes::PutLe16(archive, dir + 30, 6);  // extra: id, length 2, two bytes
  qrvl::bytes::PutLe16(archive, dir + 32, 4);  // file comment "note"
  const size_t end = EndOffset(archive);
  // Offset 12 of the end record is the central directory size, which grows by the 10 inserted
  // bytes. The directory offset stays the same because the insert lies after the directory start.
  qrvl::bytes::PutLe32(archive, end + 12, qrvl::bytes::ReadLe32(archive, end + 12) + 10);
  ZipReader src;
  ASSERT_EQ(src.Open(archive), ZipError::None);
  ZipWriter copy(FixedRandom(1));
  ASSERT_EQ(copy.AddEntry("b", Bytes("beta")), ZipError::None);
  ASSERT_EQ(copy.AddRawEntry(src, 0), ZipError::None);
  const auto result = copy.Finish();
  ZipReader dst;
  ASSERT_EQ(dst.Open(result), ZipError::None);
  std::span<const uint8_t> record;
  ASSERT_EQ(dst.RawCentralRecord(1, record), ZipError::None);
  ASSERT_EQ(record.size(), 46u + 1 + 10);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), record.begin() + 47));
  std::vector<uint8_t> out;
  EXPECT_EQ(dst.Extract("a", out), ZipError::None);
  EXPECT_EQ(out, Bytes("alpha"));
}

TEST(ZipWriter, RefusesWhatAZipWithoutZip64CannotHold) {
  ZipWriter w(FixedRandom(1));
  const auto data = Bytes("x");
  EntryOptions bad;
  bad.Level = 10;
  // Levels 10 and -1 are both refused, and a name of 65536 bytes does not fit the 16-bit length
  // field. None of these failed adds counts as an entry.
  EXPECT_EQ(w.AddEntry("a", data, bad), ZipError::Unsupported);
  bad.Level = -1;
  EXPECT_EQ(w.AddEntry("a", data, bad), ZipError::Unsupported);
  EXPECT_EQ(w.AddEntry(std::string(65536, 'n'), data), ZipError::Unsupported);
  EXPECT_EQ(w.EntryCount(), 0u);
  EXPECT_EQ(w.AddEntry(std::string(65535, 'n'), data), ZipError::None);
  EXPECT_EQ(w.SetComment("kept"), ZipError::None);
  // A refused comment leaves the earlier "kept" in place, as the reader shows after Finish.
  EXPECT_EQ(w.SetComment(std::string(65536, 'c')), ZipError::Unsupported);
  ZipReader r;
  const auto archive = w.Finish();
  ASSERT_EQ(r.Open(archive), ZipError::None);
  EXPECT_EQ(r.Comment(), "kept");
  ASSERT_EQ(r.Entries().size(), 1u);
  EXPECT_EQ(r.Entries()[0].Name.size(), 65535u);
}

TEST(ZipWriter, EntryCountStopsBelowTheZip64Marker) {
  ZipWriter w(FixedRandom(1));
  EntryOptions stored;
  stored.Deflate = false;
  // Stored empty entries keep the archive small. 0xFFFE entries are accepted, and the next one is
  // refused because a count of 0xFFFF in the end record is the Zip64 marker.
  for (int i = 0; i < 0xFFFE; ++i) {
    ASSERT_EQ(w.AddEntry("e", {}, stored), ZipError::None) << i;
  }
  EXPECT_EQ(w.AddEntry("e", {}, stored), ZipError::Unsupported);
  ZipReader r;
  const auto archive = w.Finish();
  ASSERT_EQ(r.Open(archive), ZipError::None);
  EXPECT_EQ(r.Entries().size(), 0xFFFEu);
}

/*
 * Unit tests for ByteReader.h and ByteWriter.h. Fits is checked against a table of edge cases,
 * including sums that overflow size_t, and each reader and writer is checked against hand-written
 * byte sequences in both byte orders.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "bytes/ByteReader.h"
#include "bytes/ByteWriter.h"

namespace qrvl::bytes {
namespace {

// Makes offset + length wrap around: in the case {10, 5, kMax}, the plain sum 5 + kMax wraps to 4,
// which is not above 10.
constexpr size_t kMax = std::numeric_limits<size_t>::max();

TEST(Fits, RangesAtTheEdgesAndSumsThatWouldOverflow) {
  struct Case {
    size_t size, offset, length;
    bool fits;
  };
  const Case cases[] = {
      {0, 0, 0, true},      {10, 0, 10, true},     {10, 10, 0, true},      {10, 9, 1, true},
      {10, 9, 2, false},    {10, 11, 0, false},    {10, 0, 11, false},     {10, 5, kMax, false},
      {10, kMax, 1, false}, {kMax, kMax, 0, true}, {kMax, 1, kMax, false}, {kMax, 1, kMax - 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fits(c.size, c.offset, c.length), c.fits) << c.size << " " << c.offset << " " << c.length;
  }
}

TEST(ByteReader, BothOrdersAtAnOffsetWithHighBitsSet) {
  // Bytes of 0x80 and above catch a read that widens through a signed type.
  const std::vector<uint8_t> b = {0x00, 0xFF, 0xFE, 0x80, 0x81, 0x7F};
  EXPECT_EQ(ReadLe16(b, 1), 0xFEFF);
  EXPECT_EQ(ReadBe16(b, 1), 0xFFFE);
  // At offset 1 the bytes are FF FE 80 81; read lowest first, they give 0x8180FEFF.
  EXPECT_EQ(ReadLe32(b, 1), 0x8180FEFFu);
  EXPECT_EQ(ReadBe32(b, 1), 0xFFFE8081u);
  EXPECT_EQ(ReadLe32(b, 2), 0x7F8180FEu);
  EXPECT_EQ(ReadBe16(b, 4), 0x817F);
}

TEST(ByteWriter, PutWritesOnlyItsOwnBytesAndReadsBack) {
  std::vector<uint8_t> b(8, 0xAA);
  PutLe32(b, 1, 0x12345678);
  PutBe16(b, 5, 0xBEEF);
  // The 0xAA filler at both ends shows any byte a Put writes outside its own range.
  EXPECT_EQ(b, (std::vector<uint8_t>{0xAA, 0x78, 0x56, 0x34, 0x12, 0xBE, 0xEF, 0xAA}));
  EXPECT_EQ(ReadLe32(b, 1), 0x12345678u);
  EXPECT_EQ(ReadBe16(b, 5), 0xBEEF);

  PutBe32(b, 2, 0xCAFEF00D);
  PutLe16(b, 0, 0x0102);
  EXPECT_EQ(b, (std::vector<uint8_t>{0x02, 0x01, 0xCA, 0xFE, 0xF0, 0x0D, 0xEF, 0xAA}));
  EXPECT_EQ(ReadBe32(b, 2), 0xCAFEF00Du);
}

TEST(ByteWriter, AppendGrowsInOrder) {
  std::vector<uint8_t> out = {0x01};
  AppendLe16(out, 0x0302);
  AppendLe32(out, 0x07060504);
  AppendBe16(out, 0x0809);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}));
}

}  // namespace
}  // namespace qrvl::bytes

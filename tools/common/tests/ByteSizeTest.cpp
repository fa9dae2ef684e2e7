#include <gtest/gtest.h>

#include <cstdint>

#include "ByteSize.h"

using namespace qrvl::tools;

namespace {

TEST(ByteSize, EachFormAtTheEdgesOfItsUnits) {
  struct Case {
    uint64_t bytes;
    const char* count;
    const char* size;
    const char* shortSize;
  } cases[] = {
      {0, "0 bytes", "0 bytes", "0 bytes"},
      {1, "1 byte", "1 byte", "1 byte"},
      {2, "2 bytes", "2 bytes", "2 bytes"},
      {1023, "1023 bytes", "1023 bytes", "1023 bytes"},
      {1024, "1024 bytes", "1.0 KiB", "1.0 KB"},
      {1536, "1536 bytes", "1.5 KiB", "1.5 KB"},
      // Just below a unit the value rounds up to it, not into the next.
      {1048575, "1048575 bytes", "1024.0 KiB", "1024.0 KB"},
      {1048576, "1048576 bytes", "1.0 MiB", "1.0 MB"},
      {9437184, "9437184 bytes", "9.0 MiB", "9.0 MB"},
      {16750372454, "16750372454 bytes", "15.6 GiB", "15974.4 MB"},
      {1099511627776, "1099511627776 bytes", "1.0 TiB", "1048576.0 MB"},
      // TiB is the largest unit: nothing is cut off however large.
      {UINT64_MAX, "18446744073709551615 bytes", "16777216.0 TiB", "17592186044416.0 MB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ByteCount(c.bytes), c.count) << c.bytes;
    EXPECT_EQ(ByteSize(c.bytes), c.size) << c.bytes;
    EXPECT_EQ(ShortByteSize(c.bytes), c.shortSize) << c.bytes;
  }
}

}  // namespace

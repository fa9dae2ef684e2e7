/*
 * Checks `ParseByteRange` against a table of Range headers and file sizes. Single ranges are
 * clamped to the file, ranges starting at or past the end are unsatisfiable, and anything not read
 * as exactly one byte range falls back to the whole file.
 */
#include <gtest/gtest.h>

#include "web/ByteRange.h"

using namespace qrvl::web;

TEST(ByteRange, ReadsOneRangeAndIgnoresTheRest) {
  struct Case {
    const char* header;
    uint64_t size;
    RangeKind kind;
    uint64_t first, last;
  };
  // Worked cases on a 10-byte file: "bytes=-3" is the last three bytes, first = 10 - 3 = 7, last =
  // 9. "bytes=5-100" clamps last to size - 1 = 9. "bytes=-30" becomes 0-9 yet stays Partial. On an
  // empty file every range is unsatisfiable. The three largest numbers show that values beyond the
  // signed 64-bit range are refused as a whole-file fallback rather than wrapped.
  const Case cases[] = {
      {"bytes=0-0", 10, RangeKind::Partial, 0, 0},
      {"bytes=0-9", 10, RangeKind::Partial, 0, 9},
      {"bytes=2-5", 10, RangeKind::Partial, 2, 5},
      {"bytes=5-", 10, RangeKind::Partial, 5, 9},
      {"bytes=5-100", 10, RangeKind::Partial, 5, 9},
      {"bytes=-3", 10, RangeKind::Partial, 7, 9},
      {"bytes=-30", 10, RangeKind::Partial, 0, 9},
      {" bytes= 2 - 5 ", 10, RangeKind::Partial, 2, 5},
      {"bytes=104857599-", 104857600, RangeKind::Partial, 104857599, 104857599},
      {"bytes=10-", 10, RangeKind::Unsatisfiable, 0, 0},
      {"bytes=10-20", 10, RangeKind::Unsatisfiable, 0, 0},
      {"bytes=-0", 10, RangeKind::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeKind::Unsatisfiable, 0, 0},
      {"bytes=-5", 0, RangeKind::Unsatisfiable, 0, 0},
      // ignored: the whole file
      {"bytes=5-2", 10, RangeKind::Whole, 0, 0},
      {"bytes=0-1,3-4", 10, RangeKind::Whole, 0, 0},
      {"items=0-1", 10, RangeKind::Whole, 0, 0},
      {"bytes=a-b", 10, RangeKind::Whole, 0, 0},
      {"bytes=-", 10, RangeKind::Whole, 0, 0},
      {"bytes=+1-2", 10, RangeKind::Whole, 0, 0},
      {"bytes=1", 10, RangeKind::Whole, 0, 0},
      {"bytes=99999999999999999999-", 10, RangeKind::Whole, 0, 0},
      {"bytes=9223372036854775808-", 10, RangeKind::Whole, 0, 0},
      {"bytes=0-18446744073709551615", 10, RangeKind::Whole, 0, 0},
      {"", 10, RangeKind::Whole, 0, 0},
  };
  for (const Case& c : cases) {
    // The boolean second argument allows ranges at all. The final check shows that with false even
    // a valid range gives Whole.
    const ByteRange r = ParseByteRange(c.header, true, c.size);
    EXPECT_EQ(r.Kind, c.kind) << c.header;
    // First and Last are compared only for Partial; for the other kinds their values are not
    // checked.
    if (c.kind == RangeKind::Partial) {
      EXPECT_EQ(r.First, c.first) << c.header;
      EXPECT_EQ(r.Last, c.last) << c.header;
      // Every Partial result must end inside the file, which catches clamping to size instead of
      // size - 1.
      EXPECT_LT(r.Last, c.size) << c.header;
    }
  }
  EXPECT_EQ(ParseByteRange("bytes=0-1", false, 10).Kind, RangeKind::Whole);
}

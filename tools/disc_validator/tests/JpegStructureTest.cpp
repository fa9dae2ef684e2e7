/*
 * Tests CheckJpegStructure on files built by Jpeg(). Sound files must report their size,
 * components, frame marker, scan count and the bytes after the end marker. Empty, foreign, cut-off
 * and singly damaged files must be refused with a Problem naming the fault. MarkerOffset finds the
 * first marker of a kind, so a case can change one byte a fixed distance after it. The last two
 * tests check that fill bytes before the end marker are accepted, and which frame markers count as
 * common processes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "JpegStructure.h"
#include "TestCourse.h"

using namespace qrvl::discvalidator;
using namespace qrvl::discvalidator::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Where the first marker of a kind stands in a file made by Jpeg().
size_t MarkerOffset(const Bytes& b, uint8_t marker) {
  // Searches for 0xFF followed by the marker code; i + 1 < size keeps the pair inside the file,
  // and an empty file skips the loop. Without a hit, a failure is recorded and 0 is returned, so
  // the caller changes a byte near the file's start instead of writing past it.
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  ADD_FAILURE() << "no marker " << int{marker};
  return 0;
}

}  // namespace

// JpegSpec is filled by position: width, height, frame marker, components, scan count, whether the
// end marker is written, then the bytes after it. The "no scan" and "no end marker" cases below
// set the fifth and sixth values.
TEST(JpegStructure, SoundFilesGiveTheirSizeAndScans) {
  struct Case {
    const char* what;
    JpegSpec spec;
    size_t scans;
  };
  const Case cases[] = {
      {"baseline", {}, 1},
      {"size from the big-endian frame header", {640, 480}, 1},
      {"large", {16384, 300}, 1},
      {"progressive with three scans", {120, 36, 0xC2, 3, 3}, 3},
      {"four components", {10, 10, 0xC1, 4}, 1},
      {"bytes after the end marker", {8, 8, 0xC0, 1, 1, true, 5}, 1},
  };
  for (const Case& c : cases) {
    const JpegStructure s = CheckJpegStructure(Jpeg(c.spec));
    EXPECT_TRUE(s.Sound) << c.what << ": " << s.Problem;
    EXPECT_EQ(s.Format, PictureFormat::Jpeg) << c.what;
    EXPECT_EQ(s.Width, c.spec.Width) << c.what;
    EXPECT_EQ(s.Height, c.spec.Height) << c.what;
    EXPECT_EQ(s.Components, c.spec.Components) << c.what;
    EXPECT_EQ(s.FrameMarker, c.spec.Frame) << c.what;
    EXPECT_EQ(s.Scans, c.scans) << c.what;
    EXPECT_EQ(s.TrailingBytes, c.spec.Trailing) << c.what;
    EXPECT_TRUE(s.Problem.empty()) << c.what;
  }
}

TEST(JpegStructure, EveryCutOffCopyIsFound) {
  const Bytes whole = Jpeg({64, 48, 0xC2, 3, 2});
  ASSERT_TRUE(CheckJpegStructure(whole).Sound);
  for (size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));  // ASan sees reads past it
    const JpegStructure s = CheckJpegStructure(cut);
    EXPECT_FALSE(s.Sound) << length;
    EXPECT_FALSE(s.Problem.empty()) << length;
  }
  // Cut inside the picture data, the problem says so.
  const Bytes half(whole.begin(), whole.end() - 6);
  EXPECT_NE(CheckJpegStructure(half).Problem.find("cut off"), std::string::npos) << CheckJpegStructure(half).Problem;
}

TEST(JpegStructure, DamagedStructuresNameTheirFault) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    const char* problem;  // a part of the message
  };
  // A sound file with one byte changed, `offset` bytes after the first marker of a kind.
  const auto changed = [](uint8_t marker, size_t offset, uint8_t value) {
    return [=] {
      Bytes b = Jpeg();
      b[MarkerOffset(b, marker) + offset] = value;
      return b;
    };
  };
  // A high length byte of 0x7F claims about 32 kB, far past these small files. A 0x00 at the table
  // marker's 0xFF leaves no marker there, and 0xD3 in place of its code turns it into a restart
  // marker.
  const Case cases[] = {
      {"empty", [] { return Bytes{}; }, "empty"},
      {"text",
       [] {
         return Bytes{'h', 'e', 'l', 'l', 'o'};
       },
       "does not start as a JPEG"},
      {"PNG", [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}; }, "holds a PNG picture"},
      {"GIF", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}; }, "holds a GIF picture"},
      {"width 0", [] { return Jpeg(0, 8); }, "size 0x8"},
      {"height 0", [] { return Jpeg(8, 0); }, "size 8x0"},
      {"five components",
       [] {
         return Jpeg({8, 8, 0xC0, 5});
       },
       "5 colour components"},
      {"no end marker",
       [] {
         return Jpeg({8, 8, 0xC0, 1, 1, false});
       },
       "cut off"},
      {"no scan",
       [] {
         return Jpeg({8, 8, 0xC0, 1, 0});
       },
       "no picture data"},
      {"second frame header",
       [] {
         Bytes b = Jpeg();
         const auto sof = static_cast<std::ptrdiff_t>(MarkerOffset(b, 0xC0));
         // The 13 bytes are the marker plus a frame segment of length 11, the size of a frame
         // header with one component; inserting the copy before the original gives two frame
         // headers in a row.
         const Bytes frame(b.begin() + sof, b.begin() + sof + 13);
         b.insert(b.begin() + sof, frame.begin(), frame.end());
         return b;
       },
       "second frame header"},
      // The frame header becomes an APP1 segment.
      {"scan before the frame", changed(0xC0, 1, 0xE1), "before the frame header"},
      {"segment length 1",
       [] {
         Bytes b = Jpeg();
         const size_t dqt = MarkerOffset(b, 0xDB);
         // A segment length counts its own two bytes, so a length of 1 cannot hold even them.
         b[dqt + 2] = 0;
         b[dqt + 3] = 1;
         return b;
       },
       "has the length 1"},
      {"segment longer than the file", changed(0xDB, 2, 0x7F), "runs past the end"},
      {"bytes where a marker must be", changed(0xC4, 0, 0x00), "no marker at byte"},
      {"restart marker outside a scan", changed(0xC4, 1, 0xD3), "out of place"},
      {"wrong frame length",
       [] {
         Bytes b = Jpeg();
         // Adding 3 to the low length byte makes it disagree with the number of components the
         // frame header gives.
         b[MarkerOffset(b, 0xC0) + 3] += 3;
         return b;
       },
       "frame header has a wrong length"},
      {"sampling factor 0", changed(0xC0, 11, 0x01), "sampling factor"},
  };
  for (const Case& c : cases) {
    const JpegStructure s = CheckJpegStructure(c.make());
    EXPECT_FALSE(s.Sound) << c.what;
    EXPECT_NE(s.Problem.find(c.problem), std::string::npos) << c.what << ": " << s.Problem;
  }
}

TEST(JpegStructure, MarkersInsideThePictureDataAreReadAsTheDecoderReadsThem) {
  // Stuffed bytes and restart markers belong to the data; fill bytes may
  // stand before any marker.
  Bytes b = Jpeg();
  const size_t end = b.size() - 2;
  // Jpeg() puts the end marker in the last two bytes, so after this insertion four 0xFF stand
  // before its code.
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), {0xFF, 0xFF, 0xFF});
  const JpegStructure s = CheckJpegStructure(b);
  EXPECT_TRUE(s.Sound) << s.Problem;
  EXPECT_EQ(s.Scans, 1u);
}

TEST(JpegStructure, CommonProcessesAreBaselineExtendedAndProgressive) {
  // The loop also passes C4, C8 and CC, which are not frame markers; only C0 to C2 may count as
  // common. The lossless C3 frame is not common, yet its structure is still sound.
  for (uint8_t m = 0xC0; m <= 0xCF; ++m) {
    EXPECT_EQ(IsCommonJpegProcess(m), m <= 0xC2) << int{m};
  }
  const JpegStructure lossless = CheckJpegStructure(Jpeg({8, 8, 0xC3}));
  EXPECT_TRUE(lossless.Sound);
  EXPECT_EQ(lossless.FrameMarker, 0xC3);
}

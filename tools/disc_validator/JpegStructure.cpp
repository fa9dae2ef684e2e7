/*
 * Checks a JPEG file's marker structure byte by byte without decoding it, and fills a
 * JpegStructure with the frame size, the scan count and the trailing bytes, or with the first
 * problem found. CheckJpegStructure walks the markers from byte 2. It checks each segment's length
 * against the file, reads a frame header with ReadFrame at most once, reads each scan header with
 * ReadScanHeader, and skips that scan's entropy-coded data with EndOfScanData. Failed marks the
 * result unsound and keeps a problem a helper already set when given an empty one. Sound is true
 * only at the end marker, after a frame header and at least one scan.
 */
#include "JpegStructure.h"

#include <string_view>

#include "bytes/ByteReader.h"
#include "text/Hex.h"

namespace qrvl::discvalidator {

namespace {

constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kTemporary = 0x01;  // stands alone, no length

// The C0 to CF range without C4, C8 and CC, which the JPEG standard gives to Huffman tables, a
// reserved code and arithmetic conditioning rather than to frames.
bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
// Restart markers belong only inside scan data, so the walk rejects them between segments.
bool IsRestart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// The offset is that of the FF byte, giving text such as "marker FFDA at byte 120".
std::string MarkerAt(uint8_t marker, size_t offset) {
  return "marker FF" + text::Hex(marker, 2) + " at byte " + std::to_string(offset);
}

bool StartsWith(std::span<const uint8_t> b, std::string_view s) {
  if (b.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (b[i] != static_cast<uint8_t>(s[i])) return false;
  return true;
}

// The frame header: precision, height, width, and three bytes per component.
bool ReadFrame(std::span<const uint8_t> seg, uint8_t marker, JpegStructure& r) {
  // The segment excludes its two length bytes: 6 bytes of fixed fields plus 3 per component, so 3
  // components need exactly 15 bytes. The size test comes first so that reading seg[5] stays in
  // range.
  if (seg.size() < 6 || seg.size() != 6 + 3 * size_t{seg[5]}) {
    r.Problem = "the frame header has a wrong length";
    return false;
  }
  r.FrameMarker = marker;
  r.Height = bytes::ReadBe16(seg, 1);
  r.Width = bytes::ReadBe16(seg, 3);
  r.Components = seg[5];
  if (r.Components < 1 || r.Components > 4) {
    r.Problem = "the frame header names " + std::to_string(r.Components) + " colour components";
    return false;
  }
  for (int c = 0; c < r.Components; ++c) {
    // Each component entry is an id, a sampling byte (horizontal in the high nibble, vertical in
    // the low) and a quantisation table number from 0 to 3.
    const uint8_t sampling = seg[6 + 3 * c + 1];
    const uint8_t h = sampling >> 4, v = sampling & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4 || seg[6 + 3 * c + 2] > 3) {
      r.Problem = "the frame header has a wrong sampling factor or table number";
      return false;
    }
  }
  if (r.Width == 0 || r.Height == 0) {
    // A height of 0 is left to a later marker, which picture loaders do not read.
    r.Problem = "the frame header gives the size " + std::to_string(r.Width) + "x" + std::to_string(r.Height);
    return false;
  }
  return true;
}

bool ReadScanHeader(std::span<const uint8_t> seg, JpegStructure& r) {
  // One count byte from 1 to 4, two bytes per component, then three closing bytes: 3 components
  // need exactly 10 bytes. The empty test guards seg[0].
  if (seg.empty() || seg[0] < 1 || seg[0] > 4 || seg.size() != 1 + 2 * size_t{seg[0]} + 3) {
    r.Problem = "a scan header has a wrong length";
    return false;
  }
  return true;
}

// The entropy-coded data of a scan ends at the first marker that is neither
// a stuffed zero nor a restart marker; npos when the file ends first.
size_t EndOfScanData(std::span<const uint8_t> b, size_t pos) {
  // Stuffed FF 00 pairs and restart pairs are skipped two bytes at a time, and fill FFs one at a
  // time, so the position returned is the FF right before the marker byte. For 12 FF 00 34 FF FF
  // D9 from 0, the walk returns 5. An FF as the very last byte also gives npos.
  while (pos < b.size()) {
    if (b[pos] != 0xFF) {
      ++pos;
      continue;
    }
    if (pos + 1 >= b.size()) break;
    const uint8_t next = b[pos + 1];
    if (next == 0x00 || IsRestart(next)) {
      pos += 2;
    } else if (next == 0xFF) {
      ++pos;  // a fill byte before the marker
    } else {
      return pos;
    }
  }
  return std::string::npos;
}

JpegStructure Failed(JpegStructure r, std::string problem) {
  r.Sound = false;
  if (!problem.empty()) r.Problem = std::move(problem);
  return r;
}

std::string CutOff(size_t size) {
  return "the file ends after " + std::to_string(size) + " bytes without the end marker (cut off?)";
}

}  // namespace

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Unknown: break;
  }
  return "unknown";
}

PictureFormat SniffPictureFormat(std::span<const uint8_t> b) {
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == kStartOfImage) return PictureFormat::Jpeg;
  if (StartsWith(b, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
  if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) return PictureFormat::Gif;
  if (StartsWith(b, "BM")) return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

bool IsCommonJpegProcess(uint8_t frameMarker) { return frameMarker >= 0xC0 && frameMarker <= 0xC2; }

JpegStructure CheckJpegStructure(std::span<const uint8_t> b) {
  JpegStructure r;
  r.Format = SniffPictureFormat(b);
  if (b.empty()) return Failed(r, "the file is empty");
  if (r.Format != PictureFormat::Jpeg) {
    return Failed(r, r.Format == PictureFormat::Unknown
                         ? "the file does not start as a JPEG picture"
                         : std::string("the file holds a ") + PictureFormatName(r.Format) + " picture, not JPEG");
  }
  bool frame = false;
  size_t pos = 2;
  for (;;) {
    if (pos >= b.size()) return Failed(r, CutOff(b.size()));
    if (b[pos] != 0xFF) return Failed(r, "no marker at byte " + std::to_string(pos) + " where one must be");
    while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= b.size()) return Failed(r, CutOff(b.size()));
    const size_t markerAt = pos - 1;
    const uint8_t m = b[pos++];
    if (m == kEndOfImage) {
      if (!frame) return Failed(r, "the end marker comes before any frame header");
      if (r.Scans == 0) return Failed(r, "the file holds no picture data (no scan)");
      // Bytes after FF D9 are counted, yet the file still counts as sound.
      r.TrailingBytes = b.size() - pos;
      r.Sound = true;
      r.Problem.clear();
      return r;
    }
    // This marker carries no length; pos is already past it.
    if (m == kTemporary) continue;
    // A zero after FF, a second start marker or a restart marker can only stand inside scan data.
    if (m == 0x00 || m == kStartOfImage || IsRestart(m)) return Failed(r, MarkerAt(m, markerAt) + " is out of place");
    // A segment: two bytes of length that count themselves.
    if (!bytes::Fits(b.size(), pos, 2)) return Failed(r, CutOff(b.size()));
    const size_t length = bytes::ReadBe16(b, pos);
    // The length counts its own two bytes, so under 2 would give the segment a negative size.
    if (length < 2) return Failed(r, MarkerAt(m, markerAt) + " has the length " + std::to_string(length));
    if (!bytes::Fits(b.size(), pos, length))
      return Failed(r, MarkerAt(m, markerAt) + " runs past the end of the file (cut off?)");
    const auto seg = b.subspan(pos + 2, length - 2);
    // For example, length 17 at pos 100 gives seg as bytes 102 to 116, and pos moves to 117.
    // Segments other than frame and scan (tables, application data, comments) are passed over by
    // length alone.
    pos += length;
    if (IsFrameMarker(m)) {
      if (frame) return Failed(r, "a second frame header, " + MarkerAt(m, markerAt));
      if (!ReadFrame(seg, m, r)) return Failed(r, r.Problem + " (" + MarkerAt(m, markerAt) + ")");
      frame = true;
    } else if (m == kStartOfScan) {
      if (!frame) return Failed(r, "picture data before the frame header, " + MarkerAt(m, markerAt));
      if (!ReadScanHeader(seg, r)) return Failed(r, r.Problem + " (" + MarkerAt(m, markerAt) + ")");
      // Scan data has no length, so the walk resumes at the FF of the next marker. Progressive
      // files pass here once per scan.
      pos = EndOfScanData(b, pos);
      if (pos == std::string::npos)
        return Failed(r, "the picture data of scan " + std::to_string(r.Scans + 1) + " runs to the end of the file " +
                             "without an end marker (cut off?)");
      ++r.Scans;
    }
  }
}

}  // namespace qrvl::discvalidator

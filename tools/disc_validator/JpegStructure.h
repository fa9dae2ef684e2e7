// A JPEG file's structure read byte by byte, without decoding the picture:
// the markers and their segment lengths, the frame header with the picture's
// size, at least one scan whose data runs to a marker, and the end marker.
// Where no picture decoder is at hand this tells a sound file from one that
// is cut off, damaged or no JPEG at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qrvl::discvalidator {

enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp };
const char* PictureFormatName(PictureFormat format);

// By the first bytes of the file.
PictureFormat SniffPictureFormat(std::span<const uint8_t> bytes);

// The largest width and height the starter's picture loader takes.
inline constexpr int kLargestPictureSide = 16384;

struct JpegStructure {
  PictureFormat Format = PictureFormat::Unknown;
  bool Sound = false;
  std::string Problem;  // why not sound, naming the byte where it shows
  int Width = 0;        // from the frame header
  int Height = 0;
  int Components = 0;
  uint8_t FrameMarker = 0;  // 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
  size_t Scans = 0;
  size_t TrailingBytes = 0;  // after the end marker
};

JpegStructure CheckJpegStructure(std::span<const uint8_t> bytes);

// Baseline, extended sequential and progressive Huffman JPEG: what every
// JPEG decoder reads. The others (lossless, hierarchical, arithmetic coding)
// many decoders refuse.
bool IsCommonJpegProcess(uint8_t frameMarker);

}  // namespace qrvl::discvalidator

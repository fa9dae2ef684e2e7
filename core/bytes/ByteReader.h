// Fixed-width integers read from byte spans, and the bounds check that goes
// before them. The file formats we read (dBASE tables and memo files, zip
// archives, JPEG pictures) come from disc or from the player and may be cut
// off or damaged anywhere, so every read of a field is preceded by Fits.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qrvl::bytes {

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
// Written so that no sum can overflow: offset and length come from the file.
// In 64 bits, so that it also holds for files larger than a 32-bit size_t.
constexpr bool Fits(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

// Readers of a field whose place the caller has checked with Fits.
inline uint16_t ReadLe16(std::span<const uint8_t> b, size_t at) {
  assert(Fits(b.size(), at, 2));
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline uint32_t ReadLe32(std::span<const uint8_t> b, size_t at) {
  assert(Fits(b.size(), at, 4));
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Most significant byte first: FoxPro memo files, JPEG segments.
inline uint16_t ReadBe16(std::span<const uint8_t> b, size_t at) {
  assert(Fits(b.size(), at, 2));
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

inline uint32_t ReadBe32(std::span<const uint8_t> b, size_t at) {
  assert(Fits(b.size(), at, 4));
  return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
         (static_cast<uint32_t>(b[at + 2]) << 8) | static_cast<uint32_t>(b[at + 3]);
}

}  // namespace qrvl::bytes

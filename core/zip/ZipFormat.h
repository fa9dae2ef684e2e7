// Record layouts of the zip format shared by the reader and the writer
// (internal to the module). All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qrvl::zip::format {

inline constexpr uint32_t kLocalSignature = 0x04034B50;
inline constexpr uint32_t kCentralSignature = 0x02014B50;
inline constexpr uint32_t kEndSignature = 0x06054B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr uint32_t kDescriptorSignature = 0x08074B50;

inline constexpr size_t kLocalSize = 30;
inline constexpr size_t kCentralSize = 46;
inline constexpr size_t kEndSize = 22;
inline constexpr size_t kZip64LocatorSize = 20;
inline constexpr size_t kMaxComment = 0xFFFF;

// General purpose flags.
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDescriptor = 0x0008;
inline constexpr uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr uint16_t kFlagMaskedHeaders = 0x2000;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// Field offsets in the local header.
namespace local {
inline constexpr size_t kFlags = 6, kMethod = 8, kTime = 10, kDate = 12, kCrc = 14,
                        kCompressed = 18, kUncompressed = 22, kNameLength = 26,
                        kExtraLength = 28;
}
// Field offsets in a central directory record.
namespace central {
inline constexpr size_t kMadeBy = 4, kNeeded = 6, kFlags = 8, kMethod = 10, kTime = 12,
                        kDate = 14, kCrc = 16, kCompressed = 20, kUncompressed = 24,
                        kNameLength = 28, kExtraLength = 30, kCommentLength = 32,
                        kDiskStart = 34, kInternalAttributes = 36,
                        kExternalAttributes = 38, kLocalOffset = 42;
}
// Field offsets in the end of central directory record.
namespace end {
inline constexpr size_t kDisk = 4, kCentralDisk = 6, kDiskEntries = 8, kEntries = 10,
                        kCentralSize = 12, kCentralOffset = 16, kCommentLength = 20;
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes,
// written so that no sum can overflow.
inline bool Fits(size_t size, size_t offset, size_t length) {
  return offset <= size && length <= size - offset;
}

// Readers of a record whose length the caller has checked with Fits.
inline uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
inline void Set32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

}  // namespace qrvl::zip::format

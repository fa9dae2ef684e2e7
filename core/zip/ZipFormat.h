// Record layouts of the zip format shared by the reader and the writer
// (internal to the module). All fields are little-endian (bytes/ByteReader.h,
// bytes/ByteWriter.h).
#pragma once

#include <cstddef>
#include <cstdint>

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
inline constexpr uint16_t kFlagUtf8Names = 0x0800;
inline constexpr uint16_t kFlagMaskedHeaders = 0x2000;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// Field offsets in the local header.
namespace local {
inline constexpr size_t kFlags = 6, kMethod = 8, kTime = 10, kDate = 12, kCrc = 14, kCompressed = 18,
                        kUncompressed = 22, kNameLength = 26, kExtraLength = 28;
}
// Field offsets in a central directory record.
namespace central {
inline constexpr size_t kMadeBy = 4, kNeeded = 6, kFlags = 8, kMethod = 10, kTime = 12, kDate = 14, kCrc = 16,
                        kCompressed = 20, kUncompressed = 24, kNameLength = 28, kExtraLength = 30, kCommentLength = 32,
                        kDiskStart = 34, kInternalAttributes = 36, kExternalAttributes = 38, kLocalOffset = 42;
}
// Field offsets in the end of central directory record.
namespace end {
inline constexpr size_t kDisk = 4, kCentralDisk = 6, kDiskEntries = 8, kEntries = 10, kCentralSize = 12,
                        kCentralOffset = 16, kCommentLength = 20;
}

}  // namespace qrvl::zip::format

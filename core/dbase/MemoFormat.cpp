/*
 * Parses the layout-specific numbers shared by MemoFile and MemoStream; each passes in its file
 * size and, for the header, a callback that fills bytes from the file's start. ReadBlockSize runs
 * once when a memo file is opened. FindMemoStart then turns each block number into an offset. For
 * dBASE IV and FoxPro, MemoLengthFromBlockHeader decodes the 8-byte block header found there and
 * checks that the memo stays inside the file.
 */
#include "dbase/MemoFormat.h"

#include <algorithm>
#include <array>

#include "bytes/ByteReader.h"

namespace qrvl::dbase::memo_format {

namespace {

// How many bytes of the file header a layout's block size needs (0: dBASE III
// has a fixed size).
size_t FileHeaderNeeded(MemoLayout layout) {
  switch (layout) {
    case MemoLayout::DbaseIV: return kDbaseIVHeaderNeeded;
    case MemoLayout::FoxPro: return kFoxProHeaderNeeded;
    case MemoLayout::DbaseIII:
    case MemoLayout::None: break;
  }
  return 0;
}

}  // namespace

DbaseError ReadBlockSize(MemoLayout layout, uint64_t fileSize,
                         const std::function<bool(std::span<uint8_t> header)>& readHeader, uint32_t& blockSize) {
  if (layout == MemoLayout::None) return DbaseError::NoMemoFile;
  const size_t needed = FileHeaderNeeded(layout);
  if (fileSize < needed) return DbaseError::BadMemoHeader;
  // The buffer is sized for the longer header. For dBASE III `needed` is 0, so the span is empty
  // and readHeader is never called.
  std::array<uint8_t, std::max(kDbaseIVHeaderNeeded, kFoxProHeaderNeeded)> buffer{};
  const std::span<uint8_t> header = std::span<uint8_t>(buffer).first(needed);
  if (!header.empty() && !readHeader(header)) return DbaseError::ReadError;
  switch (layout) {
    case MemoLayout::None: break;
    case MemoLayout::DbaseIII: blockSize = kDbaseIIIBlockSize; return DbaseError::None;
    case MemoLayout::DbaseIV:
      // Little-endian: bytes 00 02 at offsets 20-21 give 512.
      blockSize = bytes::ReadLe16(header, 20);
      // Files that leave the field 0 use dBASE's only size before block sizes became settable.
      if (blockSize == 0) blockSize = kDbaseIIIBlockSize;
      return DbaseError::None;
    case MemoLayout::FoxPro:
      // Big-endian: bytes 00 40 at offsets 6-7 give 64. A size of 0 is refused because every block
      // would then start at offset 0.
      blockSize = bytes::ReadBe16(header, 6);
      return blockSize == 0 ? DbaseError::BadMemoHeader : DbaseError::None;
  }
  return DbaseError::NoMemoFile;
}

DbaseError FindMemoStart(MemoLayout layout, uint32_t block, uint32_t blockSize, uint64_t fileSize,
                         std::optional<uint64_t>& start) {
  start.reset();
  if (layout == MemoLayout::None) return DbaseError::NoMemoFile;
  if (block == 0) return DbaseError::None;
  // 64-bit product: a 32-bit block number times the block size cannot overflow it.
  const uint64_t at = static_cast<uint64_t>(block) * blockSize;
  // Block 3 with 512-byte blocks starts at 1536, which lies outside a file of exactly 1536 bytes.
  if (at >= fileSize) return DbaseError::MemoOutsideFile;
  start = at;
  return DbaseError::None;
}

DbaseError MemoLengthFromBlockHeader(MemoLayout layout, std::span<const uint8_t, kBlockHeaderSize> header,
                                     uint64_t start, uint64_t fileSize, uint64_t& length) {
  if (layout == MemoLayout::DbaseIV) {
    if (header[0] != 0xFF || header[1] != 0xFF || bytes::ReadLe16(header, 2) != 8) return DbaseError::BadMemoBlock;
    const uint32_t total = bytes::ReadLe32(header, 4);  // counts the 8 header bytes
    if (total < kBlockHeaderSize) return DbaseError::BadMemoBlock;
    if (!bytes::Fits(fileSize, start, total)) return DbaseError::MemoOutsideFile;
    // A total of 13 leaves 5 bytes of data after the header.
    length = total - kBlockHeaderSize;
  } else {
    // Any layout other than dBASE IV is read the FoxPro way here, with the data length checked
    // from just after the header.
    length = bytes::ReadBe32(header, 4);  // data only
    if (!bytes::Fits(fileSize, start + kBlockHeaderSize, length)) return DbaseError::MemoOutsideFile;
  }
  return DbaseError::None;
}

}  // namespace qrvl::dbase::memo_format

// The memo files' layout numbers and the reading of their headers, for the
// reader over the whole file and the one that reads at positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "dbase/DbaseError.h"
#include "dbase/DbfTable.h"

namespace qrvl::dbase::memo_format {

inline constexpr uint32_t kDbaseIIIBlockSize = 512;
inline constexpr uint8_t kEndOfMemo = 0x1A;
// dBASE IV and FoxPro blocks start with a header that holds the memo's length.
inline constexpr size_t kBlockHeaderSize = 8;

// dBASE IV's block size sits at bytes 20-21; FoxPro's at bytes 6-7.
inline constexpr size_t kDbaseIVHeaderNeeded = 22;
inline constexpr size_t kFoxProHeaderNeeded = 8;

// Reads a memo file's header (`readHeader` fills the span with the file's
// first bytes; false when it cannot) and gives the block size. NoMemoFile for
// no layout; BadMemoHeader for a file too short for its header or a FoxPro
// size of 0; ReadError when the header cannot be read.
DbaseError ReadBlockSize(MemoLayout layout, uint64_t fileSize,
                         const std::function<bool(std::span<uint8_t> header)>& readHeader, uint32_t& blockSize);

// Where the memo of `block` starts in a file of `fileSize` bytes: nothing for
// block 0 (the file's header: the field has no memo); NoMemoFile for no
// layout; MemoOutsideFile for a block at or past the end.
DbaseError FindMemoStart(MemoLayout layout, uint32_t block, uint32_t blockSize, uint64_t fileSize,
                         std::optional<uint64_t>& start);

// The length of the memo in a dBASE IV or FoxPro block at `start` of a file of
// `fileSize` bytes, from the block's header. The memo's data follows the
// header; a block or memo that does not lie wholly inside the file is an error.
DbaseError MemoLengthFromBlockHeader(MemoLayout layout, std::span<const uint8_t, kBlockHeaderSize> header,
                                     uint64_t start, uint64_t fileSize, uint64_t& length);

}  // namespace qrvl::dbase::memo_format

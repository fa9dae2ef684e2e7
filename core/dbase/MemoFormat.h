// The memo files' layout numbers, for the reader over the whole file and the
// one that reads at positions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::dbase::memo_format {

inline constexpr uint32_t kDbaseIIIBlockSize = 512;
inline constexpr uint8_t kEndOfMemo = 0x1A;
// dBASE IV and FoxPro blocks start with a header that holds the memo's length.
inline constexpr size_t kBlockHeaderSize = 8;

// dBASE IV's block size sits at bytes 20-21; FoxPro's at bytes 6-7.
inline constexpr size_t kDbaseIVHeaderNeeded = 22;
inline constexpr size_t kFoxProHeaderNeeded = 8;

}  // namespace qrvl::dbase::memo_format

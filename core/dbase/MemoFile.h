// Read-only access to a dBASE memo file (.DBT, .FPT) held in memory.
//
//  - dBASE III .DBT: 512-byte blocks; a memo runs from the start of its block
//    to the first 0x1A 0x1A after it, or, in files that end their memos with a
//    single 0x1A and so hold no such pair further on, to the first 0x1A.
//  - dBASE IV .DBT: block size in the header (bytes 20-21, 512 when 0); a memo
//    block starts FF FF 08 00, then a 4-byte length that counts those 8 bytes.
//  - FoxPro .FPT: block size in the header (bytes 6-7, big-endian); a memo
//    block starts with a 4-byte type and a 4-byte data length, big-endian.
// Block 0 is the file's header: a memo field pointing there has no memo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbaseError.h"
#include "dbase/DbfTable.h"

namespace qrvl::dbase {

class MemoFile {
 public:
  // Keeps a view on `file`: its bytes must outlive the object.
  static DbaseError Open(std::span<const uint8_t> file, MemoLayout layout, MemoFile& memo);

  MemoLayout Layout() const { return layout_; }
  uint32_t BlockSize() const { return blockSize_; }

  // The memo that starts at `block`; empty for block 0. A block or memo that
  // does not lie wholly inside the file is an error, never a partial memo.
  DbaseError Read(uint32_t block, std::vector<uint8_t>& data) const;

  // What Read(block) would give, without reading the memo: the cost does not
  // depend on the memo's length, so a whole table's memos are checked in time
  // that grows with the number of records, not with their product.
  DbaseError Check(uint32_t block) const;

 private:
  DbaseError ReadDbaseIII(size_t start, std::vector<uint8_t>& data) const;
  // dBASE IV and FoxPro memos carry their length in a block header.
  DbaseError ReadWithLength(size_t start, std::vector<uint8_t>& data) const;

  // Where the memo at `start` lies: [start + skip, start + skip + length).
  DbaseError Locate(size_t start, size_t& skip, size_t& length) const;

  std::span<const uint8_t> bytes_;
  MemoLayout layout_ = MemoLayout::None;
  uint32_t blockSize_ = 0;
  // dBASE III: one past the file's last 0x1A (0 when there is none). A memo
  // ends at a mark, so one that starts at or after it has none.
  size_t endMarksUpTo_ = 0;
};

// The extension of the memo file beside a table of this layout: ".DBT" for
// dBASE, ".FPT" for FoxPro, empty for none.
const char* MemoFileExtension(MemoLayout layout);
// The memo file beside a table: the table's path with the extension of its
// file name (from the name's last dot on; none without a dot) replaced by the
// layout's. Folders may be separated by "\\" or "/".
std::string MemoPathFor(std::string_view tablePath, MemoLayout layout);

// The memo of a record's memo field, read through the table's memo layout.
DbaseError ReadRecordMemo(const DbfTable& table, const MemoFile& memo, size_t record, const DbfField& field,
                          std::vector<uint8_t>& data);

}  // namespace qrvl::dbase

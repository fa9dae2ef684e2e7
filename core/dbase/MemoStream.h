// Read-only access to a dBASE memo file (.DBT, .FPT) read at positions, a
// memo at a time: the file is never held in memory, only the memo asked for.
// Every memo reads exactly as MemoFile reads it from the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "dbase/DbaseError.h"
#include "dbase/DbfTable.h"

namespace qrvl::dbase {

// Reads bytes at `offset` into `into` (at most into.size()) and sets `got`;
// 0 means the end of the file. False on a read error. A reader may return
// fewer bytes than asked at any time.
using PositionedReader = std::function<bool(uint64_t offset, std::span<uint8_t> into, size_t& got)>;

// An open memo file: its size when it was opened, and its reader.
struct MemoSource {
  uint64_t Size = 0;
  PositionedReader Read;
};

class MemoStream {
 public:
  // Reads and checks the header as MemoFile::Open checks it; ReadError when
  // the file cannot be read.
  static DbaseError Open(MemoSource source, MemoLayout layout, MemoStream& memo);

  MemoLayout Layout() const { return layout_; }

  // The memo that starts at `block`, as MemoFile::Read gives it; ReadError
  // when the file cannot be read or ends before the size it had at Open.
  DbaseError Read(uint32_t block, std::vector<uint8_t>& data) const;

 private:
  // Fills `into` from `offset`; false on a read error or an early end.
  bool ReadFully(uint64_t offset, std::span<uint8_t> into) const;
  DbaseError ReadDbaseIII(uint64_t start, std::vector<uint8_t>& data) const;
  DbaseError ReadWithLength(uint64_t start, std::vector<uint8_t>& data) const;

  MemoSource source_;
  MemoLayout layout_ = MemoLayout::None;
  uint32_t blockSize_ = 0;
};

// The memo of a record's memo field, read through the table's memo layout.
DbaseError ReadRecordMemo(const DbfTable& table, const MemoStream& memo, size_t record, const DbfField& field,
                          std::vector<uint8_t>& data);

}  // namespace qrvl::dbase

// The memo of a record's memo field, the same way for the reader over the
// whole memo file and the one that reads at positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbase/DbaseError.h"
#include "dbase/DbfTable.h"

namespace qrvl::dbase::detail {

template <typename MemoReader>
DbaseError ReadRecordMemoWith(const DbfTable& table, const MemoReader& memo, size_t record, const DbfField& field,
                              std::vector<uint8_t>& data) {
  data.clear();
  if (table.Memo() == MemoLayout::None) return DbaseError::NoMemoFile;
  if (memo.Layout() != table.Memo()) return DbaseError::BadMemoHeader;
  uint32_t block = 0;
  if (DbaseError e = table.MemoBlock(record, field, block); e != DbaseError::None) return e;
  return memo.Read(block, data);
}

}  // namespace qrvl::dbase::detail

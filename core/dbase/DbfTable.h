// Read-only access to a dBASE table (.DBF) held in memory.
//
// Layouts read: dBASE III (first byte 0x03, no memo; 0x83 with a .DBT memo
// file), dBASE IV with memo (0x8B, .DBT) and FoxPro 2 with memo (0xF5, .FPT).
// Memo fields hold their block number as ASCII digits (10 characters).
// Field values come as stored: no code page conversion, padded to the width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbaseError.h"

namespace qrvl::dbase {

enum class MemoLayout {
  None,      // 0x03: the table has no memo file
  DbaseIII,  // 0x83: 512-byte blocks, a memo ends with 0x1A
  DbaseIV,   // 0x8B: block size in the header, each memo starts FF FF 08 00 + length
  FoxPro,    // 0xF5: .FPT, block size and lengths big-endian
};

struct DbfField {
  std::string Name;  // up to 10 characters, as stored
  char Type = 0;     // 'C', 'N', 'D', 'L', 'M', ... (others are read as raw bytes)
  uint8_t Width = 0;
  uint8_t Decimals = 0;
  size_t Offset = 0;  // from the start of the record; the deletion flag is byte 0
};

class DbfTable {
 public:
  // Checks the header and the field descriptors. The table keeps a view on
  // `dbf`, so the bytes must outlive it.
  static DbaseError Open(std::span<const uint8_t> dbf, DbfTable& table);

  uint8_t Version() const { return version_; }
  MemoLayout Memo() const { return memo_; }
  // From the header: its length (records start there), the length of a
  // record, and the number of records it announces.
  size_t HeaderLength() const { return headerLength_; }
  size_t RecordLength() const { return recordLength_; }
  uint32_t AnnouncedCount() const { return announced_; }
  const std::vector<DbfField>& Fields() const { return fields_; }
  // By name, without regard to the case of the name; nullptr when absent.
  const DbfField* FindField(std::string_view name) const;

  // Records wholly inside the file, deleted ones included. Fewer than the
  // header announces when the file was cut short (then Truncated() is true).
  size_t RecordCount() const { return recordCount_; }
  bool Truncated() const { return truncated_; }
  bool IsDeleted(size_t record) const;

  // Walking the visible records (deleted ones are passed over): the first
  // index at or after `record` that is not deleted, RecordCount() at the end.
  size_t VisibleFrom(size_t record) const;
  size_t FirstVisible() const { return VisibleFrom(0); }
  size_t NextVisible(size_t record) const { return VisibleFrom(record + 1); }

  // The field's bytes as stored (padded to the width); empty for a record
  // index out of range.
  std::string_view FieldText(size_t record, const DbfField& field) const;

  // The memo block a memo field refers to; 0 when the field is blank.
  DbaseError MemoBlock(size_t record, const DbfField& field, uint32_t& block) const;

  // A table of this table's layout over a run of records read apart from the
  // header (see DbfRecordScanner): record 0 starts at the first byte of
  // `records`, and a partial record at the end is not one. It keeps a view on
  // `records` and is not truncated.
  DbfTable WithRecords(std::span<const uint8_t> records) const;

 private:
  std::span<const uint8_t> bytes_;
  uint8_t version_ = 0;
  MemoLayout memo_ = MemoLayout::None;
  size_t headerLength_ = 0;
  size_t recordLength_ = 0;
  uint32_t announced_ = 0;
  size_t recordCount_ = 0;
  bool truncated_ = false;
  std::vector<DbfField> fields_;
};

}  // namespace qrvl::dbase

/*
 * Parses a dBASE table held in memory. Open checks the fixed 32-byte header, reads the field
 * descriptors up to the 0x0D mark, gives each field its offset within a record, and counts the
 * whole records that fit after the header. The accessors index the same bytes as header length
 * plus record index times record length, and WithRecords reuses the layout over a separate run of
 * records with the header length set to zero.
 */
#include "dbase/DbfTable.h"

#include "bytes/ByteReader.h"
#include "text/AnsiText.h"

namespace qrvl::dbase {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr size_t kMaxNameLength = 10;

// Only these four first bytes are accepted; the layout tells which memo file, if any, belongs to
// the table.
bool LayoutOfVersion(uint8_t version, MemoLayout& layout) {
  switch (version) {
    case 0x03: layout = MemoLayout::None; return true;
    case 0x83: layout = MemoLayout::DbaseIII; return true;
    case 0x8B: layout = MemoLayout::DbaseIV; return true;
    case 0xF5: layout = MemoLayout::FoxPro; return true;
    default: return false;
  }
}

// One 32-byte descriptor at `at`; the caller has checked that it lies inside the header.
DbaseError ReadDescriptor(std::span<const uint8_t> b, size_t at, DbfField& field) {
  field.Name.clear();
  // A name ends at its first zero byte or after 10 bytes, whichever comes first.
  for (size_t i = 0; i < kMaxNameLength && b[at + i] != 0; ++i) {
    field.Name.push_back(static_cast<char>(b[at + i]));
  }
  // Within the descriptor, the type is at byte 11, the width at byte 16 and the decimals at byte
  // 17.
  field.Type = static_cast<char>(b[at + 11]);
  field.Width = b[at + 16];
  field.Decimals = b[at + 17];
  if (field.Name.empty() || field.Width == 0) return DbaseError::BadFieldDescriptor;
  return DbaseError::None;
}

DbaseError ReadDescriptors(std::span<const uint8_t> b, size_t headerLength, size_t recordLength,
                           std::vector<DbfField>& fields) {
  size_t offset = 1;  // byte 0 of a record is its deletion flag
  for (size_t at = kHeaderSize;; at += kDescriptorSize) {
    if (at >= headerLength) return DbaseError::BadHeader;  // no end mark inside the header
    if (b[at] == kDescriptorEnd) break;
    // The end mark may be the last byte of the header, but a descriptor must fit whole, so this
    // test comes only after the mark test.
    if (!bytes::Fits(headerLength, at, kDescriptorSize)) return DbaseError::BadHeader;
    DbfField field;
    if (DbaseError e = ReadDescriptor(b, at, field); e != DbaseError::None) return e;
    field.Offset = offset;
    offset += field.Width;
    // Fields must lie inside a record. With record length 11, the flag plus widths 4 and 6
    // (offsets 1 and 5) end at 11, and one more byte of width fails.
    if (offset > recordLength) return DbaseError::BadHeader;
    fields.push_back(std::move(field));
  }
  return fields.empty() ? DbaseError::BadHeader : DbaseError::None;
}

bool IsMemoBlank(char c) { return c == ' ' || c == '\0'; }

}  // namespace

DbaseError DbfTable::Open(std::span<const uint8_t> dbf, DbfTable& table) {
  table = DbfTable();
  if (dbf.size() < kHeaderSize) return DbaseError::TooShort;
  DbfTable t;
  t.bytes_ = dbf;
  t.version_ = dbf[0];
  if (!LayoutOfVersion(t.version_, t.memo_)) return DbaseError::UnsupportedVersion;
  const uint32_t announced = bytes::ReadLe32(dbf, 4);
  t.announced_ = announced;
  t.headerLength_ = bytes::ReadLe16(dbf, 8);
  t.recordLength_ = bytes::ReadLe16(dbf, 10);
  // The header needs at least one byte after the fixed part for the end mark, and a record needs
  // the deletion flag plus at least one byte.
  if (t.headerLength_ < kHeaderSize + 1 || t.recordLength_ < 2) return DbaseError::BadHeader;
  if (t.headerLength_ > dbf.size()) return DbaseError::TooShort;
  if (DbaseError e = ReadDescriptors(dbf, t.headerLength_, t.recordLength_, t.fields_); e != DbaseError::None) {
    return e;
  }
  // With 1000 bytes, header length 97 and record length 50, whole is 903 / 50 = 18, and the 3
  // bytes left over are not a record; a header announcing 20 then gives 18 records and truncated.
  const size_t whole = (dbf.size() - t.headerLength_) / t.recordLength_;
  t.recordCount_ = announced < whole ? announced : whole;
  t.truncated_ = announced > whole;
  table = std::move(t);
  return DbaseError::None;
}

const DbfField* DbfTable::FindField(std::string_view name) const {
  for (const DbfField& f : fields_) {
    if (text::EqualsIgnoreAsciiCase(f.Name, name)) return &f;
  }
  return nullptr;
}

bool DbfTable::IsDeleted(size_t record) const {
  if (record >= recordCount_) return false;
  // A '*' in the deletion flag marks the record deleted; any other byte counts as present.
  return bytes_[headerLength_ + record * recordLength_] == '*';
}

size_t DbfTable::VisibleFrom(size_t record) const {
  while (record < recordCount_ && IsDeleted(record)) ++record;
  return record < recordCount_ ? record : recordCount_;
}

std::string_view DbfTable::FieldText(size_t record, const DbfField& field) const {
  // Fields come from this table's descriptors, checked at Open to lie inside a record.
  if (record >= recordCount_ || field.Offset + field.Width > recordLength_) return {};
  const size_t at = headerLength_ + record * recordLength_ + field.Offset;
  return std::string_view(reinterpret_cast<const char*>(bytes_.data() + at), field.Width);
}

DbfTable DbfTable::WithRecords(std::span<const uint8_t> records) const {
  DbfTable t = *this;
  t.bytes_ = records;
  // The run's record 0 is at its first byte, so FieldText and IsDeleted add no header length.
  t.headerLength_ = 0;
  // A table that failed to open has no record length and no fields: no records.
  t.recordCount_ = recordLength_ == 0 ? 0 : records.size() / recordLength_;
  t.truncated_ = false;
  return t;
}

DbaseError DbfTable::MemoBlock(size_t record, const DbfField& field, uint32_t& block) const {
  block = 0;
  if (field.Type != 'M') return DbaseError::NotAMemoField;
  // Blanks (spaces or zero bytes) are stripped at both ends, so a field that is all blank leaves
  // no digits and gives block 0.
  std::string_view digits = FieldText(record, field);
  while (!digits.empty() && IsMemoBlank(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && IsMemoBlank(digits.back())) digits.remove_suffix(1);
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return DbaseError::BadMemoReference;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // The value is checked after each digit and held in 64 bits, so it cannot overflow before the
    // test: ten digits reach at most 9999999999.
    if (value > UINT32_MAX) return DbaseError::BadMemoReference;
  }
  block = static_cast<uint32_t>(value);
  return DbaseError::None;
}

}  // namespace qrvl::dbase

#include "dbase/DbfRecordScanner.h"

#include <algorithm>
#include <utility>

#include "bytes/ByteReader.h"

namespace qrvl::dbase {

namespace {

constexpr size_t kHeaderSize = 32;  // the fixed part, which holds the header's length

}  // namespace

DbfRecordScanner::DbfRecordScanner(StreamReader read, size_t runBytes) : read_(std::move(read)), runBytes_(runBytes) {}

bool DbfRecordScanner::ReadFully(std::span<uint8_t> into, size_t& got) {
  got = 0;
  while (got < into.size()) {
    size_t n = 0;
    if (!read_(into.subspan(got), n)) {
      readFailed_ = true;
      return false;
    }
    if (n == 0) break;
    got += std::min(n, into.size() - got);  // a reader that claims more gave no more than asked
  }
  return true;
}

DbaseError DbfRecordScanner::Open() {
  header_ = DbfTable();
  nextRecord_ = 0;
  atEnd_ = true;
  readFailed_ = false;
  std::vector<uint8_t>& h = headerBytes_;
  h.assign(kHeaderSize, 0);
  size_t got = 0;
  if (!ReadFully(h, got)) return DbaseError::ReadError;
  h.resize(got);
  // The header's length is in the fixed part; when the file ends before it,
  // Open below gives the error the whole file would give.
  if (got == kHeaderSize) {
    const size_t headerLength = bytes::ReadLe16(h, 8);
    if (headerLength > kHeaderSize) {
      h.resize(headerLength);
      if (!ReadFully(std::span<uint8_t>(h).subspan(kHeaderSize), got)) return DbaseError::ReadError;
      h.resize(kHeaderSize + got);
    }
  }
  // Over the header alone: the same checks as over the whole file, no records.
  DbfTable header;
  if (DbaseError e = DbfTable::Open(h, header); e != DbaseError::None) return e;
  header_ = std::move(header);
  atEnd_ = false;
  return DbaseError::None;
}

bool DbfRecordScanner::Next(DbfTable& run, size_t& first) {
  run = DbfTable();
  first = nextRecord_;
  const size_t recordLength = header_.RecordLength();
  if (atEnd_ || nextRecord_ >= header_.AnnouncedCount()) {
    atEnd_ = true;
    return false;
  }
  const size_t perRun = std::max<size_t>(1, runBytes_ / recordLength);
  const size_t want = std::min<size_t>(perRun, header_.AnnouncedCount() - nextRecord_);
  buffer_.resize(want * recordLength);
  size_t got = 0;
  if (!ReadFully(buffer_, got)) {
    atEnd_ = true;
    return false;
  }
  const size_t whole = got / recordLength;
  if (got < buffer_.size()) atEnd_ = true;  // the file ends here
  if (whole == 0) {
    atEnd_ = true;
    return false;
  }
  run = header_.WithRecords(std::span<const uint8_t>(buffer_).first(whole * recordLength));
  nextRecord_ += whole;
  return true;
}

}  // namespace qrvl::dbase

// Reading a dBASE table from a stream, a run of whole records at a time,
// through one buffer that is reused for every run: the file is never held in
// memory as a whole, and the caller may stop at any run (at the first match).
//
// The records seen are exactly those DbfTable::Open finds in the whole file:
// the header's count, fewer when the file ends first, and a partial record at
// the end is not one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "dbase/DbaseError.h"
#include "dbase/DbfTable.h"

namespace qrvl::dbase {

// Reads bytes at the stream's position into `into` (at most into.size()) and
// sets `got`; 0 means the end of the stream. False on a read error. A reader
// may return fewer bytes than asked at any time.
using StreamReader = std::function<bool(std::span<uint8_t> into, size_t& got)>;

// The buffer for records: a run holds as many whole records as fit in it,
// and at least one.
inline constexpr size_t kDefaultRunBytes = size_t{64} * 1024;

class DbfRecordScanner {
 public:
  explicit DbfRecordScanner(StreamReader read, size_t runBytes = kDefaultRunBytes);
  // Header() views bytes the scanner owns.
  DbfRecordScanner(const DbfRecordScanner&) = delete;
  DbfRecordScanner& operator=(const DbfRecordScanner&) = delete;

  // Reads the header and checks it as DbfTable::Open checks a whole file;
  // ReadError when the stream fails.
  DbaseError Open();
  // The header's layout (fields, version, lengths); it holds no records.
  const DbfTable& Header() const { return header_; }

  // The next run: a table of the header's layout over the run's records only
  // (see DbfTable::WithRecords), valid until the next call; `first` is the
  // index in the file of the run's record 0. False when there are no more
  // records or the stream failed (ReadFailed()).
  bool Next(DbfTable& run, size_t& first);
  bool ReadFailed() const { return readFailed_; }

 private:
  // Fills `into` as far as the stream goes; false on a read error.
  bool ReadFully(std::span<uint8_t> into, size_t& got);

  StreamReader read_;
  size_t runBytes_;
  std::vector<uint8_t> headerBytes_;  // Header() keeps a view on them
  std::vector<uint8_t> buffer_;       // every run in turn
  DbfTable header_;
  size_t nextRecord_ = 0;
  bool atEnd_ = true;
  bool readFailed_ = false;
};

}  // namespace qrvl::dbase

/*
 * Reads memos from a memo file held wholly in memory. Open gets the block size through the shared
 * header reader in memo_format and, for dBASE III, notes where the file's last end mark lies. Read
 * and Check then turn a block number into an offset with FindMemoStart and branch on the layout:
 * dBASE III memos are found by searching for end marks, the other layouts through Locate and the
 * length in their block header.
 */
#include "dbase/MemoFile.h"

#include <algorithm>
#include <array>
#include <optional>

#include "bytes/ByteReader.h"
#include "dbase/MemoFormat.h"
#include "dbase/RecordMemo.h"

namespace qrvl::dbase {

using namespace memo_format;

DbaseError MemoFile::Open(std::span<const uint8_t> file, MemoLayout layout, MemoFile& memo) {
  // The output is reset first, so a failed Open leaves a MemoFile with layout None, on which Read
  // and Check return NoMemoFile.
  memo = MemoFile();
  MemoFile m;
  m.bytes_ = file;
  m.layout_ = layout;
  // ReadBlockSize has already rejected a file shorter than the header it asks for, so this copy
  // stays inside the span and always succeeds.
  const auto readHeader = [file](std::span<uint8_t> header) {
    std::copy_n(file.begin(), header.size(), header.begin());
    return true;
  };
  if (const DbaseError e = ReadBlockSize(layout, file.size(), readHeader, m.blockSize_); e != DbaseError::None) {
    return e;
  }
  if (layout == MemoLayout::DbaseIII) {
    // rend() - last is one past the mark's index: a last mark at index 1000 gives 1001. With no
    // mark, last is rend() and the result is 0.
    const auto last = std::find(file.rbegin(), file.rend(), kEndOfMemo);
    m.endMarksUpTo_ = static_cast<size_t>(file.rend() - last);
  }
  memo = m;
  return DbaseError::None;
}

DbaseError MemoFile::Read(uint32_t block, std::vector<uint8_t>& data) const {
  data.clear();
  std::optional<uint64_t> start;
  if (const DbaseError e = FindMemoStart(layout_, block, blockSize_, bytes_.size(), start); e != DbaseError::None) {
    return e;
  }
  if (!start) return DbaseError::None;
  switch (layout_) {
    case MemoLayout::DbaseIII: return ReadDbaseIII(static_cast<size_t>(*start), data);
    case MemoLayout::DbaseIV:
    case MemoLayout::FoxPro: return ReadWithLength(static_cast<size_t>(*start), data);
    case MemoLayout::None: break;
  }
  return DbaseError::NoMemoFile;
}

DbaseError MemoFile::Check(uint32_t block) const {
  std::optional<uint64_t> start;
  if (const DbaseError e = FindMemoStart(layout_, block, blockSize_, bytes_.size(), start); e != DbaseError::None) {
    return e;
  }
  if (!start) return DbaseError::None;
  if (layout_ == MemoLayout::DbaseIII) {
    // A pair is found if there is one after the start, else a single mark:
    // either way the memo ends when any mark follows.
    return *start < endMarksUpTo_ ? DbaseError::None : DbaseError::MemoNotTerminated;
  }
  size_t skip = 0, length = 0;
  return Locate(static_cast<size_t>(*start), skip, length);
}

DbaseError MemoFile::Locate(size_t start, size_t& skip, size_t& length) const {
  if (!bytes::Fits(bytes_.size(), start, kBlockHeaderSize)) return DbaseError::MemoOutsideFile;
  skip = kBlockHeaderSize;
  uint64_t memoLength = 0;
  const DbaseError e = MemoLengthFromBlockHeader(layout_, bytes_.subspan(start).first<kBlockHeaderSize>(), start,
                                                 bytes_.size(), memoLength);
  length = static_cast<size_t>(memoLength);  // inside the file, so it fits
  return e;
}

DbaseError MemoFile::ReadDbaseIII(size_t start, std::vector<uint8_t>& data) const {
  // The pair is dBASE III's own end mark and lets a lone 0x1A inside the memo
  // stand; only a file without any pair further on is one written with single marks.
  const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(start);
  // With "AB" 1A 1A after the start the memo is "AB". In a file with no pair from the start on,
  // "AB" 1A "CD" 1A gives "AB". Without a pair the search runs to the file's end before the single
  // mark is looked for.
  constexpr std::array<uint8_t, 2> kPair = {kEndOfMemo, kEndOfMemo};
  auto end = std::search(from, bytes_.end(), kPair.begin(), kPair.end());
  if (end == bytes_.end()) end = std::find(from, bytes_.end(), kEndOfMemo);
  if (end == bytes_.end()) return DbaseError::MemoNotTerminated;
  data.assign(from, end);
  return DbaseError::None;
}

DbaseError MemoFile::ReadWithLength(size_t start, std::vector<uint8_t>& data) const {
  size_t skip = 0, length = 0;
  if (const DbaseError e = Locate(start, skip, length); e != DbaseError::None) return e;
  const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(start + skip);
  data.assign(from, from + static_cast<std::ptrdiff_t>(length));
  return DbaseError::None;
}

const char* MemoFileExtension(MemoLayout layout) {
  switch (layout) {
    case MemoLayout::DbaseIII:
    case MemoLayout::DbaseIV: return ".DBT";
    case MemoLayout::FoxPro: return ".FPT";
    case MemoLayout::None: break;
  }
  return "";
}

std::string MemoPathFor(std::string_view tablePath, MemoLayout layout) {
  // For "dir.v1/table" the last dot comes before the last separator, so nothing is cut and the
  // result is "dir.v1/table.DBT"; "data/t.dbf" gives "data/t.DBT".
  const size_t name = tablePath.find_last_of("\\/");
  const size_t dot = tablePath.find_last_of('.');
  const bool hasExtension = dot != std::string_view::npos && (name == std::string_view::npos || dot > name);
  return std::string(hasExtension ? tablePath.substr(0, dot) : tablePath) + MemoFileExtension(layout);
}

DbaseError ReadRecordMemo(const DbfTable& table, const MemoFile& memo, size_t record, const DbfField& field,
                          std::vector<uint8_t>& data) {
  // The same template serves the MemoStream overload, so both check the layouts and look up the
  // block alike.
  return detail::ReadRecordMemoWith(table, memo, record, field, data);
}

}  // namespace qrvl::dbase

#include "dbase/MemoStream.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "bytes/ByteReader.h"
#include "dbase/MemoFormat.h"
#include "dbase/RecordMemo.h"

namespace qrvl::dbase {

using bytes::Fits;
using namespace memo_format;

namespace {

// dBASE III memos are searched for their end mark a piece at a time.
constexpr size_t kSearchPiece = size_t{64} * 1024;

}  // namespace

bool MemoStream::ReadFully(uint64_t offset, std::span<uint8_t> into) const {
  size_t done = 0;
  while (done < into.size()) {
    size_t got = 0;
    if (!source_.Read(offset + done, into.subspan(done), got) || got == 0) return false;
    done += std::min(got, into.size() - done);  // a reader that claims more gave no more than asked
  }
  return true;
}

DbaseError MemoStream::Open(MemoSource source, MemoLayout layout, MemoStream& memo) {
  memo = MemoStream();
  MemoStream m;
  m.source_ = std::move(source);
  m.layout_ = layout;
  const auto readHeader = [&m](std::span<uint8_t> header) { return m.ReadFully(0, header); };
  if (const DbaseError e = ReadBlockSize(layout, m.source_.Size, readHeader, m.blockSize_); e != DbaseError::None) {
    return e;
  }
  memo = std::move(m);
  return DbaseError::None;
}

DbaseError MemoStream::Read(uint32_t block, std::vector<uint8_t>& data) const {
  data.clear();
  std::optional<uint64_t> start;
  if (const DbaseError e = FindMemoStart(layout_, block, blockSize_, source_.Size, start); e != DbaseError::None) {
    return e;
  }
  if (!start) return DbaseError::None;
  const DbaseError e = layout_ == MemoLayout::DbaseIII ? ReadDbaseIII(*start, data) : ReadWithLength(*start, data);
  if (e != DbaseError::None) data.clear();  // a failed read gives no part of a memo
  return e;
}

DbaseError MemoStream::ReadDbaseIII(uint64_t start, std::vector<uint8_t>& data) const {
  // The memo ends at the first pair of marks after its start or, when no pair
  // follows anywhere, at the first single mark. Bytes are kept only up to the
  // first mark, so that a file of single marks costs no more memory than its
  // memo; a pair found later makes the memo longer, and it is read again.
  std::vector<uint8_t> piece(kSearchPiece);
  std::optional<uint64_t> firstMark;
  bool afterMark = false;
  for (uint64_t pos = start; pos < source_.Size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), source_.Size - pos));
    if (!ReadFully(pos, std::span<uint8_t>(piece).first(n))) return DbaseError::ReadError;
    for (size_t i = 0; i < n; ++i) {
      if (piece[i] != kEndOfMemo) {
        afterMark = false;
        continue;
      }
      if (afterMark) {
        const uint64_t pairAt = pos + i - 1;
        if (pairAt == *firstMark) return DbaseError::None;  // `data` holds the memo up to the pair
        data.resize(static_cast<size_t>(pairAt - start));
        return ReadFully(start, data) ? DbaseError::None : DbaseError::ReadError;
      }
      if (!firstMark) {
        firstMark = pos + i;
        data.insert(data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(i));
      }
      afterMark = true;
    }
    if (!firstMark) data.insert(data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    pos += n;
  }
  if (!firstMark) return DbaseError::MemoNotTerminated;
  return DbaseError::None;  // `data` holds the memo up to its single mark
}

DbaseError MemoStream::ReadWithLength(uint64_t start, std::vector<uint8_t>& data) const {
  if (!Fits(source_.Size, start, kBlockHeaderSize)) return DbaseError::MemoOutsideFile;
  std::array<uint8_t, kBlockHeaderSize> header{};
  if (!ReadFully(start, header)) return DbaseError::ReadError;
  uint64_t length = 0;
  if (const DbaseError e = MemoLengthFromBlockHeader(layout_, header, start, source_.Size, length);
      e != DbaseError::None) {
    return e;
  }
  data.resize(static_cast<size_t>(length));
  return ReadFully(start + kBlockHeaderSize, data) ? DbaseError::None : DbaseError::ReadError;
}

DbaseError ReadRecordMemo(const DbfTable& table, const MemoStream& memo, size_t record, const DbfField& field,
                          std::vector<uint8_t>& data) {
  return detail::ReadRecordMemoWith(table, memo, record, field, data);
}

}  // namespace qrvl::dbase

// The Range header of a file or media request (one range of bytes, so that
// <audio> can seek). A header we do not take is ignored and the whole file is
// sent, as HTTP allows; a range that lies beyond the end is answered 416.
#pragma once

#include <cstdint>
#include <string_view>

namespace qrvl::web {

enum class RangeKind {
  Whole,          // no header, several ranges, or one we do not read: 200
  Partial,        // First..Last, both inside the file: 206
  Unsatisfiable,  // starts at or beyond the end: 416 with "bytes */SIZE"
};

struct ByteRange {
  RangeKind Kind = RangeKind::Whole;
  uint64_t First = 0;
  uint64_t Last = 0;  // inclusive
  uint64_t Length() const { return Last - First + 1; }
};

// `header` is the Range header's value; `hasHeader` false when there is none.
ByteRange ParseByteRange(std::string_view header, bool hasHeader, uint64_t size);

}  // namespace qrvl::web

// Fixed-width integers written into byte buffers: the counterpart of
// ByteReader.h for the files we write (zip archives, dBASE tables) and for
// tests that build or damage such files byte by byte.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bytes/ByteReader.h"

namespace qrvl::bytes {

// Over bytes that are there already (a header being filled in, a field patched).
inline void PutLe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  assert(Fits(b.size(), at, 2));
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  assert(Fits(b.size(), at, 4));
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutBe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  assert(Fits(b.size(), at, 2));
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

inline void PutBe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  assert(Fits(b.size(), at, 4));
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

// At the end of a growing buffer (records written in their order).
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  AppendLe16(out, static_cast<uint16_t>(v));
  AppendLe16(out, static_cast<uint16_t>(v >> 16));
}

inline void AppendBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

}  // namespace qrvl::bytes

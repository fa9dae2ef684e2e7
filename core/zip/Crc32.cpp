/*
 * Computes zip's CRC-32 byte by byte from a 256-entry table built at compile time.
 */
#include "zip/Crc32.h"

#include <array>

namespace qrvl::zip {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  // Each entry is the register after eight shift steps from byte value n, so one lookup replaces
  // eight bit steps.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Step(uint32_t reg, uint8_t byte) { return kTable[(reg ^ byte) & 0xFF] ^ (reg >> 8); }

uint32_t Crc32(std::span<const uint8_t> data, uint32_t crc) {
  // Inverting on entry undoes the inversion on exit, so Crc32(b, Crc32(a)) equals the CRC of a
  // followed by b. With crc 0 the register starts as all ones.
  uint32_t reg = ~crc;
  for (uint8_t b : data) {
    reg = Crc32Step(reg, b);
  }
  return ~reg;
}

}  // namespace qrvl::zip

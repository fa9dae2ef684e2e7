// CRC-32 as zip uses it (polynomial 0xEDB88320, reflected, pre- and
// post-inverted). One byte at a time is what the traditional encryption needs
// for its keys; the span form checks extracted data.
#pragma once

#include <cstdint>
#include <span>

namespace qrvl::zip {

// One step of the raw register update, without the inversions.
uint32_t Crc32Step(uint32_t reg, uint8_t byte);

// CRC-32 of `data`, continuing from `crc` (0 for a fresh start).
uint32_t Crc32(std::span<const uint8_t> data, uint32_t crc = 0);

}  // namespace qrvl::zip

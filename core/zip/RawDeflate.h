// Raw deflate streams (no zlib or gzip wrapper), as zip entries hold them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qrvl::zip {

// Compresses `data` at `level` (0 to 9). False only when zlib fails.
bool DeflateRaw(std::span<const uint8_t> data, int level, std::vector<uint8_t>& out);

// Inflates a complete stream that must give exactly `expectedSize` bytes;
// false for a damaged stream, one that ends early, or one that gives more.
bool InflateRaw(std::span<const uint8_t> data, size_t expectedSize, std::vector<uint8_t>& out);

}  // namespace qrvl::zip

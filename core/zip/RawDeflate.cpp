#include "zip/RawDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qrvl::zip {
namespace {

// zlib counts in uInt; feed it in pieces it can always take.
constexpr size_t kChunk = 1u << 20;

uInt ChunkOf(size_t remaining) { return static_cast<uInt>(std::min(remaining, kChunk)); }

}  // namespace

bool DeflateRaw(std::span<const uint8_t> data, int level, std::vector<uint8_t>& out) {
  out.clear();
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  size_t inPos = 0;
  int rc = Z_OK;
  uint8_t buffer[16384];
  while (rc == Z_OK) {
    zs.next_in = const_cast<Bytef*>(data.data() + inPos);
    zs.avail_in = ChunkOf(data.size() - inPos);
    const uInt given = zs.avail_in;
    const bool last = inPos + given == data.size();
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    inPos += given - zs.avail_in;
    out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
  }
  deflateEnd(&zs);
  return rc == Z_STREAM_END;
}

bool InflateRaw(std::span<const uint8_t> data, size_t expectedSize, std::vector<uint8_t>& out) {
  out.clear();
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) {
    return false;
  }
  // Grow with the data rather than trusting the size from the directory for
  // one large allocation; one byte more than expected reveals a longer stream.
  size_t inPos = 0;
  int rc = Z_OK;
  uint8_t buffer[16384];
  while (rc == Z_OK) {
    zs.next_in = const_cast<Bytef*>(data.data() + inPos);
    zs.avail_in = ChunkOf(data.size() - inPos);
    const uInt given = zs.avail_in;
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    inPos += given - zs.avail_in;
    const size_t produced = sizeof buffer - zs.avail_out;
    if (produced > expectedSize - out.size()) {
      rc = Z_DATA_ERROR;
      break;
    }
    out.insert(out.end(), buffer, buffer + produced);
  }
  inflateEnd(&zs);
  const bool ok = rc == Z_STREAM_END && out.size() == expectedSize;
  if (!ok) {
    out.clear();
  }
  return ok;
}

}  // namespace qrvl::zip

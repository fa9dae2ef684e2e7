/*
 * Compresses and expands raw deflate data through zlib, with no zlib header or trailer. DeflateRaw
 * handles one whole buffer. RawInflater takes input in pieces and hands its output to a sink, and
 * InflateRaw runs it once over a whole buffer with a size limit.
 */
#include "zip/RawDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace qrvl::zip {
namespace {

// zlib counts in uInt; feed it in pieces it can always take.
constexpr size_t kChunk = 1u << 20;
// Size of the inflater's output buffer; one Feed pass hands the sink at most this much.
constexpr size_t kOutputBuffer = 1u << 16;

// Capping each piece at 1 MiB keeps the cast to uInt from dropping high bits; the callers loop for
// the rest.
uInt ChunkOf(size_t remaining) { return static_cast<uInt>(std::min(remaining, kChunk)); }

}  // namespace

bool DeflateRaw(std::span<const uint8_t> data, int level, std::vector<uint8_t>& out) {
  out.clear();
  z_stream zs{};
  // Window bits -15 select raw deflate with a 32 KiB window; the level comes from the caller.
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
    // Z_FINISH is given only when this pass offers the rest of the input, so empty data finishes
    // at once as a valid empty stream.
    const bool last = inPos + given == data.size();
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    // Only what zlib actually took advances the position, so unread input is offered again on the
    // next pass.
    inPos += given - zs.avail_in;
    out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
  }
  deflateEnd(&zs);
  // The loop runs while deflate returns Z_OK; Z_STREAM_END is success, and any other code ends it
  // as failure.
  return rc == Z_STREAM_END;
}

// Held on the heap, so the z_stream keeps one address for zlib. Ready records whether inflateInit2
// succeeded, so only an initialised stream is ended.
struct RawInflater::Stream {
  z_stream Zs{};
  bool Ready = false;
  std::array<uint8_t, kOutputBuffer> Buffer;
};

RawInflater::RawInflater() : stream_(std::make_unique<Stream>()) {
  stream_->Ready = inflateInit2(&stream_->Zs, -15) == Z_OK;
  // A failed init makes every Feed return Damaged at once.
  if (!stream_->Ready) state_ = State::Damaged;
}

RawInflater::~RawInflater() {
  if (stream_->Ready) inflateEnd(&stream_->Zs);
}

RawInflater::State RawInflater::Feed(std::span<const uint8_t> input, const ByteSink& out, size_t& consumed) {
  consumed = 0;
  // End, Stopped and Damaged are final: later calls return them and consume nothing.
  if (state_ != State::More) return state_;
  z_stream& zs = stream_->Zs;
  for (;;) {
    const size_t before = consumed;
    zs.next_in = const_cast<Bytef*>(input.data() + consumed);
    zs.avail_in = ChunkOf(input.size() - consumed);
    const uInt given = zs.avail_in;
    zs.next_out = stream_->Buffer.data();
    zs.avail_out = static_cast<uInt>(stream_->Buffer.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    consumed += given - zs.avail_in;
    const size_t produced = stream_->Buffer.size() - zs.avail_out;
    if (produced > 0 && !out(std::span<const uint8_t>(stream_->Buffer.data(), produced))) {
      return state_ = State::Stopped;
    }
    if (rc == Z_STREAM_END) return state_ = State::End;
    // Z_BUF_ERROR only means no progress on this pass and is not treated as damage.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return state_ = State::Damaged;
    // All input taken and all output handed on, or no progress at all: the next piece is needed.
    if ((consumed == input.size() && zs.avail_out != 0) || (produced == 0 && consumed == before)) {
      return State::More;
    }
  }
}

bool InflateRaw(std::span<const uint8_t> data, size_t expectedSize, std::vector<uint8_t>& out) {
  out.clear();
  // Grows with the data rather than trusting the size from the directory for
  // one large allocation; one byte more than expected reveals a longer stream.
  RawInflater inflater;
  size_t consumed = 0;
  const RawInflater::State state = inflater.Feed(
      data,
      [&](std::span<const uint8_t> piece) {
        // A piece that would pass expectedSize is refused, which stops inflation, so out never
        // exceeds expectedSize and the subtraction cannot wrap. With expectedSize 10, pieces of 8
        // and then 3 stop at the second, since 3 > 2.
        if (piece.size() > expectedSize - out.size()) return false;
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
      },
      consumed);
  // Input that ends before the stream does leaves the state at More and fails here, as does a
  // stream shorter than expected.
  const bool ok = state == RawInflater::State::End && out.size() == expectedSize;
  if (!ok) out.clear();
  return ok;
}

}  // namespace qrvl::zip

// Raw deflate streams (no zlib or gzip wrapper), as zip entries hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qrvl::zip {

// Compresses `data` at `level` (0 to 9). False only when zlib fails.
bool DeflateRaw(std::span<const uint8_t> data, int level, std::vector<uint8_t>& out);

// Inflates a complete stream that must give exactly `expectedSize` bytes;
// false for a damaged stream, one that ends early, or one that gives more.
bool InflateRaw(std::span<const uint8_t> data, size_t expectedSize, std::vector<uint8_t>& out);

// Receives data piece by piece; false stops the work.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

// A raw deflate stream inflated piece by piece: whatever the stream claims
// or inflates to, memory stays at zlib's window and one fixed output buffer.
class RawInflater {
 public:
  enum class State {
    More,     // the stream goes on: feed the next piece
    End,      // the stream ended (the rest of the input is not part of it)
    Damaged,  // the bytes are no deflate stream
    Stopped,  // the sink asked to stop
  };

  RawInflater();
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Inflates `input` and hands every piece of output to `out`. `consumed`
  // tells how many input bytes belong to the stream: all of them unless it
  // ended inside this piece.
  State Feed(std::span<const uint8_t> input, const ByteSink& out, size_t& consumed);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  State state_ = State::More;
};

}  // namespace qrvl::zip

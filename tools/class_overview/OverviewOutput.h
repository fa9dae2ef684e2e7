// The page and the table are written as they are made, through one buffer,
// to a sink (the output's temporary file): a class of any size needs the
// memory of the buffer, not of the page.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qrvl::classoverview {

using OutputSink = std::function<bool(std::span<const uint8_t>)>;

class BufferedOutput {
 public:
  explicit BufferedOutput(OutputSink sink) : sink_(std::move(sink)) {}
  BufferedOutput& operator<<(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kBuffer) Flush();
    return *this;
  }
  // False when the sink refused a piece (then and ever after).
  bool Flush() {
    if (ok_ && !buffer_.empty())
      ok_ = sink_(std::span(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size()));
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr size_t kBuffer = size_t{64} << 10;
  OutputSink sink_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace qrvl::classoverview

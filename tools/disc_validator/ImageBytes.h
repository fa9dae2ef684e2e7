// The bytes of a disc image, read at an offset into the caller's buffer: a
// file (read in place, never loaded whole) or bytes in memory (tests, the
// fuzzer). Whatever reads them keeps its own fixed buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qrvl::discvalidator {

// Where an image is: a file's path, or bytes in memory when `Path` is empty.
struct ImageSource {
  std::string Path;
  std::span<const uint8_t> Memory;
};

class ImageBytes {
 public:
  // Opens the source; `Why()` says what failed when `Opened()` is false.
  explicit ImageBytes(const ImageSource& source);
  ~ImageBytes();
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;

  bool Opened() const { return opened_; }
  const std::string& Why() const { return why_; }
  uint64_t Size() const { return size_; }

  // Fills `out` from `offset`; false when the image ends before or reading fails.
  [[nodiscard]] bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;

 private:
  int fd_ = -1;
  std::span<const uint8_t> memory_;
  uint64_t size_ = 0;
  bool opened_ = false;
  std::string why_;
};

}  // namespace qrvl::discvalidator

// The bytes of a disc image, read at an offset into the caller's buffer: a
// file (read in place, never loaded whole) or bytes in memory (tests, the
// fuzzer). Whatever reads them keeps its own fixed buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Outcome.h"

namespace qrvl::discvalidator {

// Where an image is: a file's path, or bytes in memory when `Path` is empty.
struct ImageSource {
  std::string Path;
  std::span<const uint8_t> Memory;
};

class ImageBytes {
 public:
  // The source ready to be read; fails with the system's reason, or "it is
  // not a file".
  static tools::Outcome<ImageBytes> Open(const ImageSource& source);
  ~ImageBytes();
  ImageBytes(ImageBytes&& other) noexcept;
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;
  ImageBytes& operator=(ImageBytes&&) = delete;

  uint64_t Size() const { return size_; }

  // Fills `out` from `offset`; false when the image ends before or reading fails.
  [[nodiscard]] bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;

 private:
  ImageBytes(int fd, std::span<const uint8_t> memory, uint64_t size) : fd_(fd), memory_(memory), size_(size) {}

  int fd_ = -1;  // -1: the bytes are in memory
  std::span<const uint8_t> memory_;
  uint64_t size_ = 0;
};

}  // namespace qrvl::discvalidator

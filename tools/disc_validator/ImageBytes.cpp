/*
 * Gives positioned reads over an image held either in memory or in a regular file opened
 * read-only. The descriptor stays open for the object's life and is closed by the destructor.
 */
#include "ImageBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bytes/ByteReader.h"

namespace qrvl::discvalidator {

// An empty path selects the in-memory bytes of the source.
ImageBytes::ImageBytes(const ImageSource& source) {
  if (source.Path.empty()) {
    memory_ = source.Memory;
    size_ = memory_.size();
    opened_ = true;
    return;
  }
  fd_ = ::open(source.Path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    why_ = std::strerror(errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    why_ = "it is not a file";
    return;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  opened_ = true;
}

ImageBytes::~ImageBytes() {
  if (fd_ >= 0) ::close(fd_);
}

bool ImageBytes::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  // The range is checked against the size taken at open time, for both sources.
  if (!opened_ || !bytes::Fits(size_, offset, out.size())) return false;
  if (fd_ < 0) {
    std::memcpy(out.data(), memory_.data() + offset, out.size());
    return true;
  }
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    // Interrupted reads are retried; end of file or an error fails the whole read.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace qrvl::discvalidator

/*
 * Opens an image source either as a read-only file descriptor or as a view of memory the caller
 * owns, and fills a caller's buffer from any offset of it. ReadAt checks the range against the
 * size taken at open time before it touches either one.
 */
#include "ImageBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bytes/ByteReader.h"

namespace qrvl::discvalidator {

tools::Outcome<ImageBytes> ImageBytes::Open(const ImageSource& source) {
  if (source.Path.empty()) return ImageBytes(-1, source.Memory, source.Memory.size());
  const int fd = ::open(source.Path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return tools::Fail(std::strerror(error));
  }
  // Built before the file-type check, so returning the failure destroys it and closes the
  // descriptor.
  ImageBytes opened(fd, {}, static_cast<uint64_t>(st.st_size));
  if (!S_ISREG(st.st_mode)) return tools::Fail("it is not a file");
  return opened;
}

ImageBytes::ImageBytes(ImageBytes&& other) noexcept : fd_(other.fd_), memory_(other.memory_), size_(other.size_) {
  other.fd_ = -1;
}

ImageBytes::~ImageBytes() {
  if (fd_ >= 0) ::close(fd_);
}

bool ImageBytes::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (!bytes::Fits(size_, offset, out.size())) return false;
  if (fd_ < 0) {
    std::memcpy(out.data(), memory_.data() + offset, out.size());
    return true;
  }
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    // pread may return fewer bytes than asked for, so the loop resumes at the offset already
    // reached; a zero return, as at the end of a file shrunk since fstat, ends it with false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace qrvl::discvalidator

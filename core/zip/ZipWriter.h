// Building zip archives in memory: entries from bytes (stored or deflated,
// optionally with the traditional PKWARE encryption), entries copied
// unchanged from another archive, and the archive comment.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ZipReader.h"

namespace qrvl::zip {

// Fills the span with random bytes. Encryption needs 11 per entry; tests
// pass a fixed source so that encrypted output can be compared byte for byte.
using RandomSource = std::function<void(std::span<uint8_t>)>;

// Random bytes from the system's random device.
RandomSource SystemRandomSource();

struct EntryOptions {
  bool Deflate = true;   // false: the bytes are stored as they are
  int Level = 6;         // deflate level, 0 to 9
  std::string Password;  // empty: not encrypted
  // Modification time in MS-DOS form, given by the caller so that the same
  // input gives the same archive. The default date is 1 January 1980.
  uint16_t DosTime = 0;
  uint16_t DosDate = 0x0021;
};

class ZipWriter {
 public:
  explicit ZipWriter(RandomSource random = SystemRandomSource());

  // Adds an entry made from `data`. An encrypted entry gets no data
  // descriptor, so its check byte is the high byte of the CRC.
  // Unsupported: a name over 65535 bytes, a level outside 0 to 9, or an
  // archive that would need zip64; DataError: zlib failed.
  ZipError AddEntry(std::string_view name, std::span<const uint8_t> data, const EntryOptions& options = {});

  // Copies an entry of an opened archive without unpacking it: local record
  // and central record byte for byte, only the local header offset changes.
  ZipError AddRawEntry(const ZipReader& reader, size_t index);

  // Unsupported when longer than 65535 bytes (the comment stays as it was).
  ZipError SetComment(std::string_view comment);

  size_t EntryCount() const { return entryCount_; }

  // The complete archive: the entries in the order added, the central
  // directory and the end record with the comment. The limits were checked
  // as entries came in, so this cannot fail.
  std::vector<uint8_t> Finish() const;

 private:
  ZipError CheckRoomFor(size_t localBytes, size_t centralBytes) const;

  RandomSource random_;
  std::vector<uint8_t> body_;     // local records
  std::vector<uint8_t> central_;  // central directory records
  size_t entryCount_ = 0;
  std::string comment_;
};

}  // namespace qrvl::zip

// Reading zip archives held in memory: the central directory, the archive
// comment, and the data of an entry (stored or deflated, optionally with the
// traditional PKWARE encryption), checked against its CRC.
//
// Archives come from disc and from the player and may be damaged or made to
// harm: the reader refuses entries that overlap each other or the directory,
// local headers that disagree with their directory record, and extracts
// through one fixed buffer, so memory never follows a size the archive claims.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/RawDeflate.h"

namespace qrvl::zip {

// (clang-format misreads an attribute on an enum)
// clang-format off
enum class [[nodiscard]] ZipError {
  None,
  Truncated,       // an offset or a length points outside the archive
  BadFormat,       // a signature or a field that cannot be right
  Unsupported,     // a method, or a feature (zip64, strong encryption, ...) not read here
  NotFound,        // no entry of that name
  NeedPassword,    // the entry is encrypted and no password was given
  WrongPassword,   // the check byte of the encryption header does not match
  DataError,       // the compressed data does not inflate
  CrcMismatch,     // the data does not have the CRC the directory says
  Overlap,         // entries overlap each other or the directory
  HeaderMismatch,  // the entry's local header disagrees with its directory record
  OutputFailed,    // the sink did not take the extracted data
};
// clang-format on

const char* ZipErrorText(ZipError e);

struct ZipEntry {
  std::string Name;        // as stored (the archive's 8-bit names)
  uint16_t Method = 0;     // 0 stored, 8 deflated
  uint16_t Flags = 0;      // general purpose bit flag
  bool Encrypted = false;  // traditional PKWARE encryption
  uint16_t DosTime = 0;
  uint16_t DosDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;  // as stored, encryption header included
  uint32_t UncompressedSize = 0;
  uint32_t LocalHeaderOffset = 0;
};

class ZipReader {
 public:
  // Reads the end record and the central directory, and checks that the
  // entries it names lie apart from each other and from the directory
  // (Overlap otherwise). The bytes must outlive the reader.
  ZipError Open(std::span<const uint8_t> archive);
  // A temporary buffer would be gone before the first Extract.
  ZipError Open(std::vector<uint8_t>&& archive) = delete;

  // Where and why a walk over the local headers ended.
  struct LocalWalkEnd {
    ZipError Reason = ZipError::None;
    size_t Offset = 0;
    bool EndRecord = false;  // the end record is intact (and with it the comment)
  };
  // For an archive whose central directory is missing or damaged (a copy cut
  // short, say): the entries found by walking the local headers from the
  // start. The walk ends at the central directory or at the end of the bytes
  // (Reason None), inside a header, an entry or its data descriptor
  // (Truncated), at bytes that are no zip record (BadFormat), or at an entry
  // it cannot delimit (Unsupported); Offset is where that record or those
  // bytes begin. An entry whose data or descriptor runs past the end is
  // listed, and extracting it gives Truncated. Where a streamed entry (one
  // with a data descriptor) ends is taken from its local header when that
  // holds the sizes, else found by inflating it (decrypted with `password`),
  // else by looking for its descriptor. The comment is read when the end
  // record is intact. These entries have no central record: RawCentralRecord
  // gives NotFound.
  LocalWalkEnd OpenFromLocalHeaders(std::span<const uint8_t> archive, std::string_view password = {});
  LocalWalkEnd OpenFromLocalHeaders(std::vector<uint8_t>&& archive, std::string_view password = {}) = delete;

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  const std::string& Comment() const { return comment_; }
  // Index of the entry with exactly this name, or -1.
  int Find(std::string_view name) const;

  // The entry's data, inflated, decrypted with the password when encrypted,
  // and checked against its CRC. On any error `out` is left empty. `out`
  // grows with the data, never beyond the size the directory gives.
  ZipError Extract(size_t index, std::vector<uint8_t>& out, std::string_view password = {}) const;
  ZipError Extract(std::string_view name, std::vector<uint8_t>& out, std::string_view password = {}) const;

  // The same, piece by piece through one fixed buffer: `sink` receives the
  // data as it is inflated, before the CRC is known; only the result None
  // says it was whole and matched. A sink that returns false stops the
  // extraction (OutputFailed). Memory does not depend on the entry's size.
  ZipError ExtractTo(size_t index, const ByteSink& sink, std::string_view password = {}) const;

  // The entry's stored bytes (local header through data and data descriptor)
  // exactly as in the archive, for copying an entry unchanged into another archive.
  ZipError RawEntry(size_t index, std::span<const uint8_t>& localRecord) const;

  // The entry's central directory record exactly as in the archive (fixed
  // part, name, extra field and file comment), so that a copied entry keeps
  // its attributes; the writer fixes up the local header offset.
  ZipError RawCentralRecord(size_t index, std::span<const uint8_t>& record) const;

 private:
  struct StreamedEnd;

  void Reset(std::span<const uint8_t> archive);
  ZipError ReadArchive();
  ZipError FindEnd(size_t& endOffset) const;
  ZipError ReadCentralDirectory(size_t offset, size_t size, size_t count);
  // No entry's extent (local header, data, descriptor) reaches into another
  // one's, into the directory or into the end record.
  ZipError CheckLayout(size_t directoryOffset, size_t directorySize, size_t endOffset) const;
  // The length of the data descriptor at `at` that repeats the entry's CRC
  // and sizes (16 with its signature, 12 without), or 0 when there is none.
  size_t DescriptorLength(const ZipEntry& e, size_t at) const;
  // The walk over the local headers: one header (the entry, and where its
  // data starts), and where a streamed entry's data and descriptor end.
  ZipError ReadLocalEntry(size_t pos, ZipEntry& entry, size_t& dataStart) const;
  StreamedEnd DelimitStreamed(size_t dataStart, ZipEntry& entry, std::string_view password) const;
  bool InflatedLength(size_t dataStart, const ZipEntry& entry, std::string_view password, size_t& length,
                      bool& cut) const;
  bool FindDescriptor(size_t dataStart, ZipEntry& entry, size_t& next) const;
  // Finds where the entry's stored data begins; with `compare`, checks that
  // the local header says what the directory says.
  ZipError LocateData(const ZipEntry& e, bool compare, size_t& dataOffset, uint16_t& localTime) const;

  std::span<const uint8_t> data_;
  std::vector<ZipEntry> entries_;
  std::vector<size_t> centralOffsets_;  // parallel to entries_
  // Entries found by the walk that it could list but not read whole (their
  // descriptor is cut off or damaged): why; parallel to entries_ when set.
  std::vector<ZipError> walkDamage_;
  std::string comment_;
};

}  // namespace qrvl::zip

// Reading zip archives held in memory: the central directory, the archive
// comment, and the data of an entry (stored or deflated, optionally with the
// traditional PKWARE encryption), checked against its CRC.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrvl::zip {

enum class [[nodiscard]] ZipError{
    None,
    Truncated,      // an offset or a length points outside the archive
    BadFormat,      // a signature or a field that cannot be right
    Unsupported,    // a method, or a feature (zip64, strong encryption, ...) not read here
    NotFound,       // no entry of that name
    NeedPassword,   // the entry is encrypted and no password was given
    WrongPassword,  // the check byte of the encryption header does not match
    DataError,      // the compressed data does not inflate
    CrcMismatch,    // the data does not have the CRC the directory says
};

const char* ZipErrorText(ZipError e);

struct ZipEntry {
  std::string Name;           // as stored (the archive's 8-bit names)
  uint16_t Method = 0;        // 0 stored, 8 deflated
  uint16_t Flags = 0;         // general purpose bit flag
  bool Encrypted = false;     // traditional PKWARE encryption
  uint16_t DosTime = 0;
  uint16_t DosDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;    // as stored, encryption header included
  uint32_t UncompressedSize = 0;
  uint32_t LocalHeaderOffset = 0;
};

class ZipReader {
 public:
  // Reads the end record and the central directory. The bytes must outlive the reader.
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
  // (Reason None), inside a header or an entry (Truncated), at bytes that are
  // no zip record (BadFormat), or at an entry it cannot delimit (Unsupported).
  // An entry whose data runs past the end is listed, and extracting it gives
  // Truncated. The comment is read when the end record is intact. These
  // entries have no central record: RawCentralRecord gives NotFound.
  LocalWalkEnd OpenFromLocalHeaders(std::span<const uint8_t> archive);
  LocalWalkEnd OpenFromLocalHeaders(std::vector<uint8_t>&& archive) = delete;

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  const std::string& Comment() const { return comment_; }
  // Index of the entry with exactly this name, or -1.
  int Find(std::string_view name) const;

  // The entry's data, inflated, decrypted with the password when encrypted,
  // and checked against its CRC. On any error `out` is left empty.
  ZipError Extract(size_t index, std::vector<uint8_t>& out, std::string_view password = {}) const;
  ZipError Extract(std::string_view name, std::vector<uint8_t>& out, std::string_view password = {}) const;

  // The entry's stored bytes (local header through data and data descriptor)
  // exactly as in the archive, for copying an entry unchanged into another archive.
  ZipError RawEntry(size_t index, std::span<const uint8_t>& localRecord) const;

  // The entry's central directory record exactly as in the archive (fixed
  // part, name, extra field and file comment), so that a copied entry keeps
  // its attributes; the writer fixes up the local header offset.
  ZipError RawCentralRecord(size_t index, std::span<const uint8_t>& record) const;

 private:
  ZipError ReadArchive();
  ZipError FindEnd(size_t& endOffset) const;
  ZipError ReadCentralDirectory(size_t offset, size_t size, size_t count);
  // The walk over the local headers: one header (the entry, and where its
  // data starts), and the descriptor of a streamed entry (its CRC and sizes,
  // and where the next record starts).
  ZipError ReadLocalEntry(size_t pos, ZipEntry& entry, size_t& dataStart) const;
  bool FindDescriptor(size_t dataStart, ZipEntry& entry, size_t& next) const;
  // Checks the entry's local header and finds where its stored data begins.
  ZipError LocateData(const ZipEntry& e, size_t& dataOffset, uint16_t& localTime) const;
  ZipError Decrypt(const ZipEntry& e, uint16_t localTime, std::string_view password,
                   std::vector<uint8_t>& payload) const;

  std::span<const uint8_t> data_;
  std::vector<ZipEntry> entries_;
  std::vector<size_t> centralOffsets_;  // parallel to entries_
  std::string comment_;
};

}  // namespace qrvl::zip

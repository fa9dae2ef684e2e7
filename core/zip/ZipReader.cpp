#include "zip/ZipReader.h"

#include "bytes/ByteReader.h"
#include "zip/Crc32.h"
#include "zip/PkwareCipher.h"
#include "zip/RawDeflate.h"
#include "zip/ZipFormat.h"

namespace qrvl::zip {

using namespace format;
using bytes::Fits;
using bytes::ReadLe16;
using bytes::ReadLe32;

const char* ZipErrorText(ZipError e) {
  switch (e) {
    case ZipError::None: return "no error";
    case ZipError::Truncated: return "the archive is truncated";
    case ZipError::BadFormat: return "the archive is damaged or not a zip archive";
    case ZipError::Unsupported: return "the archive uses a zip feature that is not supported";
    case ZipError::NotFound: return "no entry of that name";
    case ZipError::NeedPassword: return "the entry is encrypted and needs a password";
    case ZipError::WrongPassword: return "wrong password";
    case ZipError::DataError: return "the compressed data is damaged";
    case ZipError::CrcMismatch: return "the data does not match its checksum";
  }
  return "unknown zip error";
}

namespace {

// Values that stand for "see the zip64 records", which this reader does not read.
bool IsZip64Marker(const ZipEntry& e) {
  return e.CompressedSize == 0xFFFFFFFF || e.UncompressedSize == 0xFFFFFFFF ||
         e.LocalHeaderOffset == 0xFFFFFFFF;
}

// A local header and a central record hold these fields in the same order;
// the central record has them two bytes further on, after "version made by".
static_assert(local::kMethod - local::kFlags == central::kMethod - central::kFlags &&
              local::kTime - local::kFlags == central::kTime - central::kFlags &&
              local::kDate - local::kFlags == central::kDate - central::kFlags &&
              local::kCrc - local::kFlags == central::kCrc - central::kFlags &&
              local::kCompressed - local::kFlags == central::kCompressed - central::kFlags &&
              local::kUncompressed - local::kFlags == central::kUncompressed - central::kFlags);

void ReadSharedFields(std::span<const uint8_t> rec, size_t flagsAt, ZipEntry& e) {
  const auto at = [flagsAt](size_t localField) { return flagsAt + localField - local::kFlags; };
  e.Flags = ReadLe16(rec, flagsAt);
  e.Method = ReadLe16(rec, at(local::kMethod));
  e.Encrypted = (e.Flags & kFlagEncrypted) != 0;
  e.DosTime = ReadLe16(rec, at(local::kTime));
  e.DosDate = ReadLe16(rec, at(local::kDate));
  e.Crc32 = ReadLe32(rec, at(local::kCrc));
  e.CompressedSize = ReadLe32(rec, at(local::kCompressed));
  e.UncompressedSize = ReadLe32(rec, at(local::kUncompressed));
}

ZipError CheckReadable(const ZipEntry& e) {
  if ((e.Flags & (kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 || IsZip64Marker(e)) {
    return ZipError::Unsupported;
  }
  return ZipError::None;
}

}  // namespace

ZipError ZipReader::FindEnd(size_t& endOffset) const {
  if (data_.size() < kEndSize) {
    return ZipError::Truncated;
  }
  // The end record is followed only by its comment, so the one whose comment
  // length reaches exactly the end of the data is the real one; a signature
  // inside a comment does not fool this.
  const size_t last = data_.size() - kEndSize;
  const size_t first = last > kMaxComment ? last - kMaxComment : 0;
  for (size_t pos = last + 1; pos-- > first;) {
    const auto record = data_.subspan(pos, kEndSize);
    if (ReadLe32(record, 0) == kEndSignature &&
        ReadLe16(record, end::kCommentLength) == data_.size() - pos - kEndSize) {
      endOffset = pos;
      return ZipError::None;
    }
  }
  return ZipError::BadFormat;
}

ZipError ZipReader::ReadCentralDirectory(size_t offset, size_t size, size_t count) {
  const auto dir = data_.subspan(0, offset + size);  // records may not run past the directory
  size_t pos = offset;
  for (size_t i = 0; i < count; ++i) {
    if (!Fits(dir.size(), pos, kCentralSize)) {
      return ZipError::Truncated;
    }
    const auto rec = dir.subspan(pos, kCentralSize);
    if (ReadLe32(rec, 0) != kCentralSignature) {
      return ZipError::BadFormat;
    }
    const size_t nameLength = ReadLe16(rec, central::kNameLength);
    const size_t variable =
        nameLength + ReadLe16(rec, central::kExtraLength) + ReadLe16(rec, central::kCommentLength);
    if (!Fits(dir.size(), pos + kCentralSize, variable)) {
      return ZipError::Truncated;
    }
    if (ReadLe16(rec, central::kDiskStart) != 0) {
      return ZipError::Unsupported;
    }
    ZipEntry e;
    const auto name = dir.subspan(pos + kCentralSize, nameLength);
    e.Name.assign(name.begin(), name.end());
    ReadSharedFields(rec, central::kFlags, e);
    e.LocalHeaderOffset = ReadLe32(rec, central::kLocalOffset);
    entries_.push_back(std::move(e));
    centralOffsets_.push_back(pos);
    pos += kCentralSize + variable;
  }
  // Anything left over means the count and the size disagree.
  return pos == offset + size ? ZipError::None : ZipError::BadFormat;
}

ZipError ZipReader::ReadArchive() {
  size_t endPos = 0;
  if (ZipError err = FindEnd(endPos); err != ZipError::None) {
    return err;
  }
  const auto rec = data_.subspan(endPos, kEndSize);
  const bool zip64Locator =
      endPos >= kZip64LocatorSize && ReadLe32(data_, endPos - kZip64LocatorSize) == kZip64LocatorSignature;
  const uint16_t entries = ReadLe16(rec, end::kEntries);
  const uint32_t dirSize = ReadLe32(rec, end::kCentralSize);
  const uint32_t dirOffset = ReadLe32(rec, end::kCentralOffset);
  if (zip64Locator || ReadLe16(rec, end::kDisk) != 0 || ReadLe16(rec, end::kCentralDisk) != 0 ||
      ReadLe16(rec, end::kDiskEntries) != entries || entries == 0xFFFF || dirSize == 0xFFFFFFFF ||
      dirOffset == 0xFFFFFFFF) {
    return ZipError::Unsupported;
  }
  if (!Fits(endPos, dirOffset, dirSize)) {
    return ZipError::Truncated;
  }
  if (ZipError err = ReadCentralDirectory(dirOffset, dirSize, entries); err != ZipError::None) {
    return err;
  }
  const auto comment = data_.subspan(endPos + kEndSize);
  comment_.assign(comment.begin(), comment.end());
  return ZipError::None;
}

ZipError ZipReader::Open(std::span<const uint8_t> archive) {
  data_ = archive;
  entries_.clear();
  centralOffsets_.clear();
  comment_.clear();
  const ZipError err = ReadArchive();
  if (err != ZipError::None) {
    // A failed open leaves an empty reader, never half a directory.
    data_ = {};
    entries_.clear();
    centralOffsets_.clear();
  }
  return err;
}

ZipError ZipReader::ReadLocalEntry(size_t pos, ZipEntry& e, size_t& dataStart) const {
  if (!Fits(data_.size(), pos, kLocalSize)) {
    return ZipError::Truncated;
  }
  const auto rec = data_.subspan(pos, kLocalSize);
  const size_t nameLength = ReadLe16(rec, local::kNameLength);
  const size_t variable = nameLength + ReadLe16(rec, local::kExtraLength);
  if (!Fits(data_.size(), pos + kLocalSize, variable)) {
    return ZipError::Truncated;
  }
  if (pos >= 0xFFFFFFFF) {
    return ZipError::Unsupported;  // beyond what a 32-bit offset reaches
  }
  const auto name = data_.subspan(pos + kLocalSize, nameLength);
  e = ZipEntry();
  e.Name.assign(name.begin(), name.end());
  ReadSharedFields(rec, local::kFlags, e);
  e.LocalHeaderOffset = static_cast<uint32_t>(pos);
  dataStart = pos + kLocalSize + variable;
  // Streamed entries carry their sizes in the descriptor, found later.
  if ((e.Flags & kFlagDescriptor) == 0 && IsZip64Marker(e)) {
    return ZipError::Unsupported;
  }
  return ZipError::None;
}

bool ZipReader::FindDescriptor(size_t dataStart, ZipEntry& e, size_t& next) const {
  // The header of a streamed entry gives no sizes. Its descriptor is where
  // the compressed size it holds equals the distance from the data's start,
  // and another record (or the end of the bytes) follows it.
  const auto followed = [&](size_t at) {
    if (at == data_.size()) return true;
    if (!Fits(data_.size(), at, 4)) return false;
    const uint32_t sig = ReadLe32(data_, at);
    return sig == kLocalSignature || sig == kCentralSignature || sig == kEndSignature;
  };
  for (size_t p = dataStart; Fits(data_.size(), p, 12); ++p) {
    const size_t distance = p - dataStart;
    size_t values = 0;
    if (Fits(data_.size(), p, 16) && ReadLe32(data_, p) == kDescriptorSignature && ReadLe32(data_, p + 8) == distance &&
        followed(p + 16)) {
      values = p + 4;
    } else if (ReadLe32(data_, p + 4) == distance && followed(p + 12)) {
      values = p;
    } else {
      continue;
    }
    e.Crc32 = ReadLe32(data_, values);
    e.CompressedSize = ReadLe32(data_, values + 4);
    e.UncompressedSize = ReadLe32(data_, values + 8);
    next = values + 12;
    return true;
  }
  return false;
}

ZipReader::LocalWalkEnd ZipReader::OpenFromLocalHeaders(std::span<const uint8_t> archive) {
  data_ = archive;
  entries_.clear();
  centralOffsets_.clear();
  comment_.clear();
  LocalWalkEnd end;
  size_t pos = 0;
  while (pos < data_.size()) {
    end.Offset = pos;
    if (!Fits(data_.size(), pos, 4)) {
      end.Reason = ZipError::Truncated;
      break;
    }
    const uint32_t sig = ReadLe32(data_, pos);
    if (sig == kCentralSignature || sig == kEndSignature) {
      break;
    }
    if (sig != kLocalSignature) {
      end.Reason = ZipError::BadFormat;
      break;
    }
    ZipEntry e;
    size_t start = 0;
    if (ZipError err = ReadLocalEntry(pos, e, start); err != ZipError::None) {
      end.Reason = err;
      break;
    }
    size_t next = 0;
    if ((e.Flags & kFlagDescriptor) != 0) {
      if (!FindDescriptor(start, e, next)) {
        end.Reason = ZipError::Truncated;  // its data or descriptor is cut off
        break;
      }
    } else if (!Fits(data_.size(), start, e.CompressedSize)) {
      entries_.push_back(std::move(e));  // listed: extracting it says Truncated
      end.Reason = ZipError::Truncated;
      break;
    } else {
      next = start + e.CompressedSize;
    }
    entries_.push_back(std::move(e));
    pos = next;
  }
  if (end.Reason == ZipError::None) {
    end.Offset = pos;
  }
  size_t endPos = 0;
  if (FindEnd(endPos) == ZipError::None) {
    const auto comment = data_.subspan(endPos + kEndSize);
    comment_.assign(comment.begin(), comment.end());
    end.EndRecord = true;
  }
  return end;
}

int ZipReader::Find(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].Name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

ZipError ZipReader::LocateData(const ZipEntry& e, size_t& dataOffset, uint16_t& localTime) const {
  const size_t pos = e.LocalHeaderOffset;
  if (!Fits(data_.size(), pos, kLocalSize)) {
    return ZipError::Truncated;
  }
  const auto rec = data_.subspan(pos, kLocalSize);
  if (ReadLe32(rec, 0) != kLocalSignature) {
    return ZipError::BadFormat;
  }
  // Name and extra field are taken from the local header: the extra field
  // often differs in length from the one in the central directory.
  const size_t start = pos + kLocalSize + ReadLe16(rec, local::kNameLength) + ReadLe16(rec, local::kExtraLength);
  if (!Fits(data_.size(), start, e.CompressedSize)) {
    return ZipError::Truncated;
  }
  dataOffset = start;
  localTime = ReadLe16(rec, local::kTime);
  return ZipError::None;
}

ZipError ZipReader::Decrypt(const ZipEntry& e, uint16_t localTime, std::string_view password,
                            std::vector<uint8_t>& payload) const {
  if (password.empty()) {
    return ZipError::NeedPassword;
  }
  if (payload.size() < kEncryptionHeaderSize) {
    return ZipError::BadFormat;
  }
  PkwareCipher cipher(password);
  cipher.Decrypt(payload);
  const uint8_t check = payload[kEncryptionHeaderSize - 1];
  // Writers that stream (data descriptor) do not know the CRC when they write
  // the header and check against the modification time instead; some use the
  // CRC all the same. The CRC test after extraction catches what slips through.
  const bool ok = check == static_cast<uint8_t>(e.Crc32 >> 24) ||
                  ((e.Flags & kFlagDescriptor) != 0 && check == static_cast<uint8_t>(localTime >> 8));
  if (!ok) {
    return ZipError::WrongPassword;
  }
  payload.erase(payload.begin(), payload.begin() + kEncryptionHeaderSize);
  return ZipError::None;
}

ZipError ZipReader::Extract(size_t index, std::vector<uint8_t>& out, std::string_view password) const {
  out.clear();
  if (index >= entries_.size()) {
    return ZipError::NotFound;
  }
  const ZipEntry& e = entries_[index];
  if (ZipError err = CheckReadable(e); err != ZipError::None) {
    return err;
  }
  if (e.Method != kMethodStored && e.Method != kMethodDeflated) {
    return ZipError::Unsupported;
  }
  size_t start = 0;
  uint16_t localTime = 0;
  if (ZipError err = LocateData(e, start, localTime); err != ZipError::None) {
    return err;
  }
  const auto stored = data_.subspan(start, e.CompressedSize);
  std::vector<uint8_t> payload;
  if (e.Encrypted) {
    payload.assign(stored.begin(), stored.end());
    if (ZipError err = Decrypt(e, localTime, password, payload); err != ZipError::None) {
      return err;
    }
  }
  const std::span<const uint8_t> plain = e.Encrypted ? std::span<const uint8_t>(payload) : stored;
  if (e.Method == kMethodStored) {
    if (plain.size() != e.UncompressedSize) {
      return ZipError::BadFormat;
    }
    out.assign(plain.begin(), plain.end());
  } else if (!InflateRaw(plain, e.UncompressedSize, out)) {
    return ZipError::DataError;
  }
  if (Crc32(out) != e.Crc32) {
    out.clear();
    return ZipError::CrcMismatch;
  }
  return ZipError::None;
}

ZipError ZipReader::Extract(std::string_view name, std::vector<uint8_t>& out, std::string_view password) const {
  out.clear();
  const int index = Find(name);
  return index < 0 ? ZipError::NotFound : Extract(static_cast<size_t>(index), out, password);
}

ZipError ZipReader::RawEntry(size_t index, std::span<const uint8_t>& localRecord) const {
  localRecord = {};
  if (index >= entries_.size()) {
    return ZipError::NotFound;
  }
  const ZipEntry& e = entries_[index];
  if (IsZip64Marker(e)) {
    return ZipError::Unsupported;
  }
  size_t start = 0;
  uint16_t localTime = 0;
  if (ZipError err = LocateData(e, start, localTime); err != ZipError::None) {
    return err;
  }
  size_t end = start + e.CompressedSize;
  if ((e.Flags & kFlagDescriptor) != 0) {
    // The descriptor repeats CRC and sizes, with or without its signature in
    // front; matching the values tells the two forms apart.
    auto matches = [&](size_t at) {
      return Fits(data_.size(), at, 12) && ReadLe32(data_, at) == e.Crc32 &&
             ReadLe32(data_, at + 4) == e.CompressedSize && ReadLe32(data_, at + 8) == e.UncompressedSize;
    };
    if (Fits(data_.size(), end, 4) && ReadLe32(data_, end) == kDescriptorSignature && matches(end + 4)) {
      end += 16;
    } else if (matches(end)) {
      end += 12;
    } else {
      return Fits(data_.size(), end, 16) ? ZipError::BadFormat : ZipError::Truncated;
    }
  }
  localRecord = data_.subspan(e.LocalHeaderOffset, end - e.LocalHeaderOffset);
  return ZipError::None;
}

ZipError ZipReader::RawCentralRecord(size_t index, std::span<const uint8_t>& record) const {
  record = {};
  // Entries found by walking the local headers have no central record.
  if (index >= entries_.size() || index >= centralOffsets_.size()) {
    return ZipError::NotFound;
  }
  // The record's extent was checked when the directory was read.
  const size_t pos = centralOffsets_[index];
  const auto fixed = data_.subspan(pos, kCentralSize);
  const size_t length = kCentralSize + ReadLe16(fixed, central::kNameLength) +
                        ReadLe16(fixed, central::kExtraLength) + ReadLe16(fixed, central::kCommentLength);
  record = data_.subspan(pos, length);
  return ZipError::None;
}

}  // namespace qrvl::zip

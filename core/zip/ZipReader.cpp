#include "zip/ZipReader.h"

#include <algorithm>
#include <array>
#include <optional>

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
    case ZipError::Overlap: return "entries of the archive overlap each other or its directory";
    case ZipError::HeaderMismatch: return "the entry's local header disagrees with its directory record";
    case ZipError::OutputFailed: return "the extracted data could not be written";
  }
  return "unknown zip error";
}

namespace {

// Values that stand for "see the zip64 records", which this reader does not read.
bool IsZip64Marker(const ZipEntry& e) {
  return e.CompressedSize == 0xFFFFFFFF || e.UncompressedSize == 0xFFFFFFFF || e.LocalHeaderOffset == 0xFFFFFFFF;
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

// Encryption, data descriptor and name encoding change how an entry is read;
// bits 1 and 2 only tell how hard the compressor tried.
constexpr uint16_t kFlagsThatMatter =
    kFlagEncrypted | kFlagDescriptor | kFlagStrongEncryption | kFlagUtf8Names | kFlagMaskedHeaders;

// Readers disagree on which copy of a field they believe, so a local header
// that says something else than the directory makes the archive mean
// different things to different programs. A streamed entry (data
// descriptor) is written before its CRC and sizes are known: its local
// header holds zeros or placeholders there (Info-ZIP's zip through a pipe
// puts a check value in the CRC), which no reader compares.
ZipError CompareHeaders(std::span<const uint8_t> local, std::string_view localName, const ZipEntry& central) {
  ZipEntry l;
  ReadSharedFields(local, local::kFlags, l);
  if (localName != central.Name || l.Method != central.Method || ((l.Flags ^ central.Flags) & kFlagsThatMatter) != 0) {
    return ZipError::HeaderMismatch;
  }
  if ((central.Flags & kFlagDescriptor) == 0 &&
      (l.Crc32 != central.Crc32 || l.CompressedSize != central.CompressedSize ||
       l.UncompressedSize != central.UncompressedSize)) {
    return ZipError::HeaderMismatch;
  }
  return ZipError::None;
}

// Pieces of stored data handed to a sink, decrypted, inflated: the reader's
// only buffer.
constexpr size_t kExtractBuffer = 1u << 16;

// The piece of stored data at `pos`, at most kExtractBuffer bytes; for an
// encrypted entry decrypted into `buffer`, which must hold the piece.
std::span<const uint8_t> PieceAt(std::span<const uint8_t> stored, size_t pos, std::optional<PkwareCipher>& cipher,
                                 std::vector<uint8_t>& buffer) {
  const std::span<const uint8_t> piece = stored.subspan(pos, std::min(kExtractBuffer, stored.size() - pos));
  if (!cipher) return piece;
  std::copy(piece.begin(), piece.end(), buffer.begin());
  cipher->Decrypt(std::span<uint8_t>(buffer.data(), piece.size()));
  return {buffer.data(), piece.size()};
}

// The fixed part of a local header or directory record at `pos`: Truncated
// when it runs past `bytes`, BadFormat when it lacks its signature.
ZipError FixedRecordAt(std::span<const uint8_t> bytes, size_t pos, size_t size, uint32_t signature,
                       std::span<const uint8_t>& record) {
  if (!Fits(bytes.size(), pos, size)) {
    return ZipError::Truncated;
  }
  record = bytes.subspan(pos, size);
  return ReadLe32(record, 0) == signature ? ZipError::None : ZipError::BadFormat;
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
    std::span<const uint8_t> rec;
    if (ZipError err = FixedRecordAt(dir, pos, kCentralSize, kCentralSignature, rec); err != ZipError::None) {
      return err;
    }
    const size_t nameLength = ReadLe16(rec, central::kNameLength);
    const size_t variable = nameLength + ReadLe16(rec, central::kExtraLength) + ReadLe16(rec, central::kCommentLength);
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

ZipError ZipReader::CheckLayout(size_t directoryOffset, size_t directorySize, size_t endOffset) const {
  // Only entries that could be extracted count: one whose header or data
  // lies outside the archive fails on its own when extracted. 64-bit sums: an
  // offset and a size of 32 bits each cannot overflow them.
  std::vector<std::pair<uint64_t, uint64_t>> extents;
  extents.reserve(entries_.size() + 2);
  for (const ZipEntry& e : entries_) {
    std::span<const uint8_t> rec;
    if (FixedRecordAt(data_, e.LocalHeaderOffset, kLocalSize, kLocalSignature, rec) != ZipError::None) continue;
    const uint64_t begin = e.LocalHeaderOffset;
    uint64_t end =
        begin + kLocalSize + ReadLe16(rec, local::kNameLength) + ReadLe16(rec, local::kExtraLength) + e.CompressedSize;
    if (end > data_.size()) continue;
    end += DescriptorLength(e, static_cast<size_t>(end));
    extents.emplace_back(begin, end);
  }
  // The directory, and the end record with the comment, are no entry's.
  extents.emplace_back(directoryOffset, uint64_t{directoryOffset} + directorySize);
  extents.emplace_back(endOffset, data_.size());
  std::sort(extents.begin(), extents.end());
  for (size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].first < extents[i - 1].second) return ZipError::Overlap;
  }
  return ZipError::None;
}

size_t ZipReader::DescriptorLength(const ZipEntry& e, size_t at) const {
  if ((e.Flags & kFlagDescriptor) == 0) return 0;
  // The descriptor repeats CRC and sizes, with or without its signature in
  // front; matching the values tells the two forms apart.
  const auto matches = [&](size_t p) {
    return Fits(data_.size(), p, 12) && ReadLe32(data_, p) == e.Crc32 && ReadLe32(data_, p + 4) == e.CompressedSize &&
           ReadLe32(data_, p + 8) == e.UncompressedSize;
  };
  if (Fits(data_.size(), at, 4) && ReadLe32(data_, at) == kDescriptorSignature && matches(at + 4)) return 16;
  return matches(at) ? 12 : 0;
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
  if (ZipError err = CheckLayout(dirOffset, dirSize, endPos); err != ZipError::None) {
    return err;
  }
  const auto comment = data_.subspan(endPos + kEndSize);
  comment_.assign(comment.begin(), comment.end());
  return ZipError::None;
}

void ZipReader::Reset(std::span<const uint8_t> archive) {
  data_ = archive;
  entries_.clear();
  centralOffsets_.clear();
  walkDamage_.clear();
  comment_.clear();
}

ZipError ZipReader::Open(std::span<const uint8_t> archive) {
  Reset(archive);
  const ZipError err = ReadArchive();
  if (err != ZipError::None) {
    // A failed open leaves an empty reader, never half a directory.
    Reset({});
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
  // Where nothing tells the data's length, the descriptor is where the
  // compressed size it holds equals the distance from the data's start. With
  // its signature that is sure enough; without it, another record (or the
  // end of the bytes) must follow as well.
  const auto followed = [&](size_t at) {
    if (at == data_.size()) return true;
    if (!Fits(data_.size(), at, 4)) return false;
    const uint32_t sig = ReadLe32(data_, at);
    return sig == kLocalSignature || sig == kCentralSignature || sig == kEndSignature;
  };
  for (size_t p = dataStart; Fits(data_.size(), p, 12); ++p) {
    const size_t distance = p - dataStart;
    size_t values = 0;
    if (Fits(data_.size(), p, 16) && ReadLe32(data_, p) == kDescriptorSignature && ReadLe32(data_, p + 8) == distance) {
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

bool ZipReader::InflatedLength(size_t dataStart, const ZipEntry& e, std::string_view password, size_t& length,
                               bool& cut) const {
  // A deflate stream knows where it ends: inflating it (and throwing the
  // data away) finds the length of the stored data exactly.
  cut = false;
  if (e.Method != kMethodDeflated || (e.Encrypted && password.empty())) return false;
  std::span<const uint8_t> rest = data_.subspan(dataStart);
  std::optional<PkwareCipher> cipher;
  size_t header = 0;
  if (e.Encrypted) {
    if (rest.size() < kEncryptionHeaderSize) {
      cut = true;
      return false;
    }
    cipher.emplace(password);
    std::array<uint8_t, kEncryptionHeaderSize> check;
    std::copy_n(rest.begin(), check.size(), check.begin());
    cipher->Decrypt(check);
    header = kEncryptionHeaderSize;
  }
  RawInflater inflater;
  std::vector<uint8_t> buffer(cipher ? kExtractBuffer : 0);
  const ByteSink discard = [](std::span<const uint8_t>) { return true; };
  for (size_t pos = header; pos < rest.size();) {
    const std::span<const uint8_t> piece = PieceAt(rest, pos, cipher, buffer);
    size_t consumed = 0;
    const RawInflater::State state = inflater.Feed(piece, discard, consumed);
    if (state == RawInflater::State::End) {
      length = pos + consumed;
      return true;
    }
    if (state != RawInflater::State::More) return false;  // not deflate (or the wrong password)
    pos += piece.size();
  }
  cut = true;  // the stream goes on past the end of the bytes
  return false;
}

// Where a streamed entry ends, and what stops the walk there.
struct ZipReader::StreamedEnd {
  ZipError Damage = ZipError::None;  // None: `Next` is where the next record starts
  size_t DamageAt = 0;
  size_t Next = 0;
  ZipError EntryDamage = ZipError::None;  // why the listed entry cannot be read
};

ZipReader::StreamedEnd ZipReader::DelimitStreamed(size_t dataStart, ZipEntry& e, std::string_view password) const {
  StreamedEnd end;
  // Info-ZIP's zip writes the real values into the local header all the same.
  const bool sizesKnown = e.CompressedSize != 0;
  size_t length = e.CompressedSize;
  bool cut = false;
  if (!sizesKnown && !InflatedLength(dataStart, e, password, length, cut) && !cut) {
    size_t next = 0;
    if (FindDescriptor(dataStart, e, next)) {
      end.Next = next;
      return end;
    }
    cut = true;  // no descriptor before the end of the bytes
  }
  if (cut || !Fits(data_.size(), dataStart, length)) {
    end.Damage = end.EntryDamage = ZipError::Truncated;
    end.DamageAt = e.LocalHeaderOffset;
    return end;
  }
  const size_t at = dataStart + length;
  const bool signature = Fits(data_.size(), at, 4) && ReadLe32(data_, at) == kDescriptorSignature;
  const size_t values = signature ? at + 4 : at;
  const auto valid = [&](size_t v) { return Fits(data_.size(), v, 12) && ReadLe32(data_, v + 4) == length; };
  size_t found = 0;
  if (valid(values)) {
    found = values;
  } else if (signature && valid(at)) {
    found = at;  // no signature after all: a CRC that looks like one
  } else {
    end.Damage = Fits(data_.size(), values, 12) ? ZipError::BadFormat : ZipError::Truncated;
    end.DamageAt = at;
    // Without the descriptor only a header that holds the values can be read.
    if (!sizesKnown) end.EntryDamage = end.Damage;
    e.CompressedSize = static_cast<uint32_t>(length);
    return end;
  }
  const uint32_t crc = ReadLe32(data_, found), size = ReadLe32(data_, found + 8);
  if (sizesKnown && (crc != e.Crc32 || size != e.UncompressedSize)) {
    end.EntryDamage = ZipError::HeaderMismatch;
  }
  e.Crc32 = crc;
  e.CompressedSize = static_cast<uint32_t>(length);
  e.UncompressedSize = size;
  end.Next = found + 12;
  return end;
}

ZipReader::LocalWalkEnd ZipReader::OpenFromLocalHeaders(std::span<const uint8_t> archive, std::string_view password) {
  Reset(archive);
  LocalWalkEnd end;
  size_t pos = 0;
  const auto list = [this](ZipEntry e, ZipError damage) {
    entries_.push_back(std::move(e));
    walkDamage_.push_back(damage);
  };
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
      const StreamedEnd s = DelimitStreamed(start, e, password);
      list(std::move(e), s.EntryDamage);
      if (s.Damage != ZipError::None) {
        end.Reason = s.Damage;
        end.Offset = s.DamageAt;
        break;
      }
      next = s.Next;
    } else if (!Fits(data_.size(), start, e.CompressedSize)) {
      list(std::move(e), ZipError::None);  // listed: extracting it says Truncated
      end.Reason = ZipError::Truncated;
      break;
    } else {
      next = start + e.CompressedSize;
      list(std::move(e), ZipError::None);
    }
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

ZipError ZipReader::LocateData(const ZipEntry& e, bool compare, size_t& dataOffset, uint16_t& localTime) const {
  const size_t pos = e.LocalHeaderOffset;
  std::span<const uint8_t> rec;
  if (ZipError err = FixedRecordAt(data_, pos, kLocalSize, kLocalSignature, rec); err != ZipError::None) {
    return err;
  }
  // Name and extra field are taken from the local header: the extra field
  // often differs in length from the one in the central directory.
  const size_t nameLength = ReadLe16(rec, local::kNameLength);
  const size_t start = pos + kLocalSize + nameLength + ReadLe16(rec, local::kExtraLength);
  if (!Fits(data_.size(), start, e.CompressedSize)) {
    return ZipError::Truncated;
  }
  if (compare) {
    const auto name = data_.subspan(pos + kLocalSize, nameLength);
    const std::string_view localName(reinterpret_cast<const char*>(name.data()), name.size());
    if (ZipError err = CompareHeaders(rec, localName, e); err != ZipError::None) return err;
  }
  dataOffset = start;
  localTime = ReadLe16(rec, local::kTime);
  return ZipError::None;
}

ZipError ZipReader::ExtractTo(size_t index, const ByteSink& sink, std::string_view password) const {
  if (index >= entries_.size()) {
    return ZipError::NotFound;
  }
  if (index < walkDamage_.size() && walkDamage_[index] != ZipError::None) {
    return walkDamage_[index];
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
  if (ZipError err = LocateData(e, index < centralOffsets_.size(), start, localTime); err != ZipError::None) {
    return err;
  }
  std::span<const uint8_t> stored = data_.subspan(start, e.CompressedSize);
  std::optional<PkwareCipher> cipher;
  if (e.Encrypted) {
    if (password.empty()) return ZipError::NeedPassword;
    if (stored.size() < kEncryptionHeaderSize) return ZipError::BadFormat;
    cipher.emplace(password);
    std::array<uint8_t, kEncryptionHeaderSize> header;
    std::copy_n(stored.begin(), header.size(), header.begin());
    cipher->Decrypt(header);
    // Writers that stream (data descriptor) do not know the CRC when they
    // write the header and check against the modification time instead; some
    // use the CRC all the same. The CRC test at the end catches what slips through.
    const uint8_t check = header.back();
    if (check != static_cast<uint8_t>(e.Crc32 >> 24) &&
        ((e.Flags & kFlagDescriptor) == 0 || check != static_cast<uint8_t>(localTime >> 8))) {
      return ZipError::WrongPassword;
    }
    stored = stored.subspan(kEncryptionHeaderSize);
  }

  const bool deflated = e.Method == kMethodDeflated;
  uint32_t crc = 0;
  size_t produced = 0;
  bool tooLong = false, sinkFailed = false;
  // More data than the directory gives is damage, and stops at once.
  const ByteSink counted = [&](std::span<const uint8_t> piece) {
    if (piece.size() > e.UncompressedSize - produced) {
      tooLong = true;
      return false;
    }
    produced += piece.size();
    crc = Crc32(piece, crc);
    sinkFailed = !sink(piece);
    return !sinkFailed;
  };
  RawInflater inflater;
  RawInflater::State state = RawInflater::State::More;
  std::vector<uint8_t> buffer(cipher ? std::min(kExtractBuffer, stored.size()) : 0);
  for (size_t pos = 0; pos < stored.size() && state == RawInflater::State::More;) {
    const std::span<const uint8_t> piece = PieceAt(stored, pos, cipher, buffer);
    pos += piece.size();
    if (deflated) {
      size_t consumed = 0;
      state = inflater.Feed(piece, counted, consumed);
    } else if (!counted(piece)) {
      state = RawInflater::State::Stopped;
    }
  }
  if (sinkFailed) return ZipError::OutputFailed;
  const bool whole = !tooLong && produced == e.UncompressedSize && (!deflated || state == RawInflater::State::End);
  if (!whole) return deflated ? ZipError::DataError : ZipError::BadFormat;
  return crc == e.Crc32 ? ZipError::None : ZipError::CrcMismatch;
}

ZipError ZipReader::Extract(size_t index, std::vector<uint8_t>& out, std::string_view password) const {
  out.clear();
  const ZipError err = ExtractTo(
      index,
      [&out](std::span<const uint8_t> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
      },
      password);
  if (err != ZipError::None) out.clear();
  return err;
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
  // Copied as it stands: what the bytes mean is for the reader of the copy.
  if (ZipError err = LocateData(e, false, start, localTime); err != ZipError::None) {
    return err;
  }
  size_t end = start + e.CompressedSize;
  if ((e.Flags & kFlagDescriptor) != 0) {
    const size_t descriptor = DescriptorLength(e, end);
    if (descriptor == 0) return Fits(data_.size(), end, 16) ? ZipError::BadFormat : ZipError::Truncated;
    end += descriptor;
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
  const size_t length = kCentralSize + ReadLe16(fixed, central::kNameLength) + ReadLe16(fixed, central::kExtraLength) +
                        ReadLe16(fixed, central::kCommentLength);
  record = data_.subspan(pos, length);
  return ZipError::None;
}

}  // namespace qrvl::zip

/*
 * Builds an archive in two growing buffers: AddEntry and AddRawEntry append each entry's local
 * record to body_ and its central record to central_, and Finish puts body_ first, central_ after
 * it, then the end record and the comment. Every add calls CheckRoomFor before it writes anything,
 * so a refused entry leaves both buffers and the count as they were, and the 16- and 32-bit casts
 * in Finish cannot cut a value short. An encrypted entry carries a 12-byte header ending in the
 * CRC's high byte, encrypted in one pass with its payload. The random header bytes come from the
 * RandomSource given at construction.
 */
#include "zip/ZipWriter.h"

#include <random>

#include "bytes/ByteWriter.h"
#include "zip/Crc32.h"
#include "zip/PkwareCipher.h"
#include "zip/RawDeflate.h"
#include "zip/ZipFormat.h"

namespace qrvl::zip {

using namespace format;
using bytes::AppendLe16;
using bytes::AppendLe32;

namespace {

// "Made by" MS-DOS, version 2.0: the attributes field then means DOS
// attributes, and 0 is a plain file for every unzip program.
constexpr uint16_t kMadeBy = 20;
// The zip format level that knows deflate and encryption.
constexpr uint16_t kNeededDeflateOrEncryption = 20;
// Version 1.0 is enough for an entry that is neither deflated nor encrypted.
constexpr uint16_t kNeededStored = 10;
// Offsets and sizes must stay below the values that mean "zip64".
constexpr uint64_t kMax32 = 0xFFFFFFFE;
// 0xFFFF entries would read as a zip64 marker.
constexpr size_t kMaxEntries = 0xFFFE;

// The fields the local header and the central record share, in the order PutCommon writes them.
struct Fields {
  uint16_t Needed, Flags, Method, Time, Date;
  uint32_t Crc, Compressed, Uncompressed;
};

// Writes those shared 26 bytes. The extra field length is always 0, so the name is followed at
// once by the data (local) or by the next field. AddEntry refuses names over 0xFFFF before this
// cast.
void PutCommon(std::vector<uint8_t>& out, const Fields& f, std::string_view name) {
  AppendLe16(out, f.Needed);
  AppendLe16(out, f.Flags);
  AppendLe16(out, f.Method);
  AppendLe16(out, f.Time);
  AppendLe16(out, f.Date);
  AppendLe32(out, f.Crc);
  AppendLe32(out, f.Compressed);
  AppendLe32(out, f.Uncompressed);
  AppendLe16(out, static_cast<uint16_t>(name.size()));
  AppendLe16(out, 0);  // extra field length
}

void PutLocal(std::vector<uint8_t>& out, const Fields& f, std::string_view name) {
  AppendLe32(out, kLocalSignature);
  PutCommon(out, f, name);
  out.insert(out.end(), name.begin(), name.end());
}

// The offset is counted from the start of body_, which is also the start of the archive because
// Finish writes body_ first. Comment, disk and attributes are all written as 0.
void PutCentral(std::vector<uint8_t>& out, const Fields& f, std::string_view name, uint32_t offset) {
  AppendLe32(out, kCentralSignature);
  AppendLe16(out, kMadeBy);
  PutCommon(out, f, name);
  AppendLe16(out, 0);  // file comment length
  AppendLe16(out, 0);  // disk number
  AppendLe16(out, 0);  // internal attributes
  AppendLe32(out, 0);  // external attributes
  AppendLe32(out, offset);
  out.insert(out.end(), name.begin(), name.end());
}

// The 12-byte header in front of encrypted data: 11 random bytes and the
// check byte, then everything encrypted with the same running keys.
std::vector<uint8_t> Encrypt(std::span<const uint8_t> payload, uint32_t crc, std::string_view password,
                             const RandomSource& random) {
  // The first 11 bytes come from `random`, and the last is the check byte: a CRC of 0x12345678
  // gives 0x12. The header and the payload are encrypted in one call, so the keys run on from the
  // header into the data. The stored size therefore includes these 12 bytes.
  std::vector<uint8_t> out(kEncryptionHeaderSize);
  random(std::span<uint8_t>(out).first(kEncryptionHeaderSize - 1));
  out[kEncryptionHeaderSize - 1] = static_cast<uint8_t>(crc >> 24);
  out.insert(out.end(), payload.begin(), payload.end());
  PkwareCipher(password).Encrypt(out);
  return out;
}

}  // namespace

// A new random_device is made on each call, and each byte keeps the low 8 bits of one draw.
RandomSource SystemRandomSource() {
  return [](std::span<uint8_t> out) {
    std::random_device device;
    for (uint8_t& b : out) {
      b = static_cast<uint8_t>(device());
    }
  };
}

// An empty function given here is replaced by the system source, so random_ can always be called.
ZipWriter::ZipWriter(RandomSource random) : random_(random ? std::move(random) : SystemRandomSource()) {}

// Testing each size on its own first keeps the sums small enough not to overflow. For example,
// body_ at 0xFFFFFF00 bytes plus a 0x100-byte record comes to 0x100000000, which is over kMax32
// and gives Unsupported.
ZipError ZipWriter::CheckRoomFor(size_t localBytes, size_t centralBytes) const {
  if (entryCount_ >= kMaxEntries || localBytes > kMax32 || centralBytes > kMax32 ||
      body_.size() + localBytes > kMax32 || central_.size() + centralBytes > kMax32) {
    return ZipError::Unsupported;
  }
  return ZipError::None;
}

// The order is: check the arguments, take the CRC of the plain data, deflate, encrypt, check the
// room against the final sizes, and only then write. Level is checked even when Deflate is false.
ZipError ZipWriter::AddEntry(std::string_view name, std::span<const uint8_t> data, const EntryOptions& options) {
  if (name.size() > 0xFFFF || options.Level < 0 || options.Level > 9 || data.size() > kMax32) {
    return ZipError::Unsupported;
  }
  const uint32_t crc = Crc32(data);
  std::vector<uint8_t> packed;
  if (options.Deflate && !DeflateRaw(data, options.Level, packed)) {
    return ZipError::DataError;
  }
  // A stored entry's payload points straight at the caller's data.
  std::span<const uint8_t> payload = options.Deflate ? std::span<const uint8_t>(packed) : data;
  const bool encrypt = !options.Password.empty();
  std::vector<uint8_t> encrypted;
  if (encrypt) {
    encrypted = Encrypt(payload, crc, options.Password, random_);
    payload = encrypted;
  }
  // The room is measured after compression and encryption, so it covers the bytes actually
  // written.
  if (ZipError err = CheckRoomFor(kLocalSize + name.size() + payload.size(), kCentralSize + name.size());
      err != ZipError::None) {
    return err;
  }
  const Fields f{
      .Needed = (options.Deflate || encrypt) ? kNeededDeflateOrEncryption : kNeededStored,
      .Flags = encrypt ? kFlagEncrypted : uint16_t{0},
      .Method = options.Deflate ? kMethodDeflated : kMethodStored,
      .Time = options.DosTime,
      .Date = options.DosDate,
      .Crc = crc,
      .Compressed = static_cast<uint32_t>(payload.size()),
      .Uncompressed = static_cast<uint32_t>(data.size()),
  };
  // The offset is taken before PutLocal, so it points at this entry's local signature.
  const auto offset = static_cast<uint32_t>(body_.size());
  PutLocal(body_, f, name);
  body_.insert(body_.end(), payload.begin(), payload.end());
  // Both records are written from the same Fields, so the local header and the central record
  // agree field for field.
  PutCentral(central_, f, name, offset);
  ++entryCount_;
  return ZipError::None;
}

// Both records are fetched before anything is appended, so an error from the reader leaves the
// writer unchanged. The spans point into the reader's archive bytes.
ZipError ZipWriter::AddRawEntry(const ZipReader& reader, size_t index) {
  std::span<const uint8_t> local;
  std::span<const uint8_t> central;
  if (ZipError err = reader.RawEntry(index, local); err != ZipError::None) {
    return err;
  }
  if (ZipError err = reader.RawCentralRecord(index, central); err != ZipError::None) {
    return err;
  }
  if (ZipError err = CheckRoomFor(local.size(), central.size()); err != ZipError::None) {
    return err;
  }
  const auto offset = static_cast<uint32_t>(body_.size());
  body_.insert(body_.end(), local.begin(), local.end());
  // `at` marks where the copied record starts, so only its local header offset field is
  // overwritten. Name, extra field, comment and attributes stay as copied.
  const size_t at = central_.size();
  central_.insert(central_.end(), central.begin(), central.end());
  bytes::PutLe32(central_, at + central::kLocalOffset, offset);
  ++entryCount_;
  return ZipError::None;
}

// On refusal the previous comment stays.
ZipError ZipWriter::SetComment(std::string_view comment) {
  if (comment.size() > kMaxComment) {
    return ZipError::Unsupported;
  }
  comment_ = comment;
  return ZipError::None;
}

// Finish is const and can be called again. The end record holds the entry count twice (this disk
// and in all), then the directory size, then its offset, which is body_.size() because the
// directory follows the entries directly.
std::vector<uint8_t> ZipWriter::Finish() const {
  std::vector<uint8_t> archive;
  archive.reserve(body_.size() + central_.size() + kEndSize + comment_.size());
  archive.insert(archive.end(), body_.begin(), body_.end());
  archive.insert(archive.end(), central_.begin(), central_.end());
  AppendLe32(archive, kEndSignature);
  AppendLe16(archive, 0);  // this disk
  AppendLe16(archive, 0);  // disk of the central directory
  AppendLe16(archive, static_cast<uint16_t>(entryCount_));
  AppendLe16(archive, static_cast<uint16_t>(entryCount_));
  AppendLe32(archive, static_cast<uint32_t>(central_.size()));
  AppendLe32(archive, static_cast<uint32_t>(body_.size()));
  AppendLe16(archive, static_cast<uint16_t>(comment_.size()));
  archive.insert(archive.end(), comment_.begin(), comment_.end());
  return archive;
}

}  // namespace qrvl::zip

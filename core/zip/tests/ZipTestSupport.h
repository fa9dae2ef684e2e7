// Helpers shared by the zip tests: byte strings, a fixed random source,
// test data, hex fixtures, and archives built by hand for the forms our
// writer does not produce (data descriptors).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/ByteReader.h"
#include "bytes/ByteWriter.h"
#include "text/Hex.h"
#include "zip/PkwareCipher.h"
#include "zip/RawDeflate.h"
#include "zip/Crc32.h"
#include "zip/ZipFormat.h"
#include "zip/ZipWriter.h"

namespace qrvl::zip::test {

inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A small linear congruential generator: the same seed, the same bytes, on
// every platform.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint8_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<uint8_t>(state_ >> 16);
  }

 private:
  uint32_t state_;
};

inline RandomSource FixedRandom(uint32_t seed) {
  return [lcg = Lcg(seed)](std::span<uint8_t> out) mutable {
    for (uint8_t& b : out) {
      b = lcg.Next();
    }
  };
}

// Text-like data that deflate shrinks, with some noise so that it is not trivial.
inline std::vector<uint8_t> TestData(size_t size, uint32_t seed) {
  static constexpr std::string_view kWords[] = {"huis ", "boom ", "taal ", "les ", "oefening\r\n"};
  Lcg lcg(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const uint8_t r = lcg.Next();
    if (r < 40) {
      out.push_back(lcg.Next());
    } else {
      const auto w = kWords[r % 5];
      out.insert(out.end(), w.begin(), w.end());
    }
  }
  out.resize(size);
  return out;
}

inline std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : hex) {
    const int v = text::HexDigitValue(c);
    if (v < 0) continue;  // blanks and line breaks
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(std::span<const uint8_t> bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text::AppendHexByte(out, bytes[i], text::HexCase::Lower);
    if (i % 32 == 31) out += '\n';
  }
  return out;
}

// Offset of the end record of an archive whose comment is `commentLength` long.
inline size_t EndOffset(std::span<const uint8_t> archive, size_t commentLength = 0) {
  return archive.size() - format::kEndSize - commentLength;
}
inline size_t CentralOffset(std::span<const uint8_t> archive, size_t commentLength = 0) {
  return bytes::ReadLe32(archive, EndOffset(archive, commentLength) + format::end::kCentralOffset);
}

// An entry written the way streaming zip programs write it: bit 3 set, zero
// CRC and sizes in the local header, the real values in a data descriptor
// after the data and in the central directory. When encrypted, the check
// byte is the high byte of the time, as those programs do.
struct StreamedEntry {
  std::string Name;
  std::vector<uint8_t> Data;
  bool Deflate = true;
  std::string Password;
  bool DescriptorSignature = true;
  uint16_t DosTime = 0x52B1;
  uint16_t DosDate = 0x5A6E;
};

inline std::vector<uint8_t> BuildStreamedArchive(const std::vector<StreamedEntry>& entries) {
  using namespace format;
  using bytes::AppendLe16;
  using bytes::AppendLe32;
  std::vector<uint8_t> body, dir;
  for (const StreamedEntry& e : entries) {
    const uint32_t crc = Crc32(e.Data);
    std::vector<uint8_t> payload = e.Data;
    if (e.Deflate) {
      DeflateRaw(e.Data, 6, payload);
    }
    const bool encrypt = !e.Password.empty();
    if (encrypt) {
      std::vector<uint8_t> header(kEncryptionHeaderSize, 0x5A);
      header.back() = static_cast<uint8_t>(e.DosTime >> 8);
      payload.insert(payload.begin(), header.begin(), header.end());
      PkwareCipher(e.Password).Encrypt(payload);
    }
    const uint16_t flags = static_cast<uint16_t>(kFlagDescriptor | (encrypt ? kFlagEncrypted : 0));
    const uint16_t method = e.Deflate ? kMethodDeflated : kMethodStored;
    const auto offset = static_cast<uint32_t>(body.size());
    auto common = [&](std::vector<uint8_t>& out, bool real) {
      AppendLe16(out, 20);
      AppendLe16(out, flags);
      AppendLe16(out, method);
      AppendLe16(out, e.DosTime);
      AppendLe16(out, e.DosDate);
      AppendLe32(out, real ? crc : 0);
      AppendLe32(out, real ? static_cast<uint32_t>(payload.size()) : 0);
      AppendLe32(out, real ? static_cast<uint32_t>(e.Data.size()) : 0);
      AppendLe16(out, static_cast<uint16_t>(e.Name.size()));
      AppendLe16(out, 0);
    };
    AppendLe32(body, kLocalSignature);
    common(body, false);
    body.insert(body.end(), e.Name.begin(), e.Name.end());
    body.insert(body.end(), payload.begin(), payload.end());
    if (e.DescriptorSignature) {
      AppendLe32(body, kDescriptorSignature);
    }
    AppendLe32(body, crc);
    AppendLe32(body, static_cast<uint32_t>(payload.size()));
    AppendLe32(body, static_cast<uint32_t>(e.Data.size()));

    AppendLe32(dir, kCentralSignature);
    AppendLe16(dir, 20);
    common(dir, true);
    AppendLe16(dir, 0);
    AppendLe16(dir, 0);
    AppendLe16(dir, 0);
    AppendLe32(dir, 0);
    AppendLe32(dir, offset);
    dir.insert(dir.end(), e.Name.begin(), e.Name.end());
  }
  std::vector<uint8_t> out = body;
  out.insert(out.end(), dir.begin(), dir.end());
  AppendLe32(out, kEndSignature);
  AppendLe16(out, 0);
  AppendLe16(out, 0);
  AppendLe16(out, static_cast<uint16_t>(entries.size()));
  AppendLe16(out, static_cast<uint16_t>(entries.size()));
  AppendLe32(out, static_cast<uint32_t>(dir.size()));
  AppendLe32(out, static_cast<uint32_t>(body.size()));
  AppendLe16(out, 0);
  return out;
}

}  // namespace qrvl::zip::test

// The traditional PKWARE encryption of the zip format ("ZipCrypto"): three
// 32-bit keys driven by the password and then by every plain byte. Weak by
// today's standards, but it is what the player and common unzip tools read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qrvl::zip {

// Every encrypted entry starts with this many encrypted header bytes.
inline constexpr size_t kEncryptionHeaderSize = 12;

class PkwareCipher {
 public:
  explicit PkwareCipher(std::string_view password);

  // Both work in place; the keys advance with the plain bytes.
  void Encrypt(std::span<uint8_t> bytes);
  void Decrypt(std::span<uint8_t> bytes);

 private:
  uint8_t KeyStreamByte() const;
  void UpdateKeys(uint8_t plain);

  uint32_t key0_ = 0x12345678;
  uint32_t key1_ = 0x23456789;
  uint32_t key2_ = 0x34567890;
};

}  // namespace qrvl::zip

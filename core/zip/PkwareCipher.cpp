/*
 * Runs zip's traditional cipher. The password's bytes move the three keys from their starting
 * values; then each byte is XORed with a key-stream byte, and the keys advance by that byte's
 * plain value.
 */
#include "zip/PkwareCipher.h"

#include "zip/Crc32.h"

namespace qrvl::zip {

PkwareCipher::PkwareCipher(std::string_view password) {
  // An empty password leaves the starting keys unchanged.
  for (char c : password) {
    UpdateKeys(static_cast<uint8_t>(c));
  }
}

uint8_t PkwareCipher::KeyStreamByte() const {
  // Only the low 16 bits of key2 count, and OR 2 sets bit 1. The product's second byte is the
  // key-stream byte.
  const uint32_t temp = (key2_ & 0xFFFF) | 2;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void PkwareCipher::UpdateKeys(uint8_t plain) {
  key0_ = Crc32Step(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
  key2_ = Crc32Step(key2_, static_cast<uint8_t>(key1_ >> 24));
}

void PkwareCipher::Encrypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
    // The plain byte is kept so that the keys advance with plaintext, the same value Decrypt has
    // after its XOR; this keeps both sides in step.
    const uint8_t plain = b;
    b = plain ^ KeyStreamByte();
    UpdateKeys(plain);
  }
}

void PkwareCipher::Decrypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
    b ^= KeyStreamByte();
    UpdateKeys(b);
  }
}

}  // namespace qrvl::zip

#include <gtest/gtest.h>
#include <zlib.h>

#include "ZipTestSupport.h"
#include "zip/Crc32.h"
#include "zip/PkwareCipher.h"

using namespace qrvl::zip;
using namespace qrvl::zip::test;

TEST(ZipCrc32, MatchesZlibAndTheCheckValue) {
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
  for (size_t size : {1u, 7u, 1000u, 65537u}) {
    const auto data = TestData(size, static_cast<uint32_t>(size));
    EXPECT_EQ(Crc32(data), crc32(0, data.data(), static_cast<uInt>(data.size()))) << size;
    // Continuing from a partial CRC gives the CRC of the whole.
    const auto half = std::span<const uint8_t>(data).first(size / 2);
    const auto rest = std::span<const uint8_t>(data).subspan(size / 2);
    EXPECT_EQ(Crc32(rest, Crc32(half)), Crc32(data)) << size;
  }
}

// Expected plain bytes were computed with Python's zipfile decrypter from
// the cipher bytes 00 01 02 ... 13.
TEST(ZipPkwareCipher, DecryptsAsOtherZipReadersDo) {
  struct Case {
    std::string password;
    const char* plainHex;
  };
  const Case cases[] = {
      {"Tolvik_38", "6372f05399071dfe00e7ef49a9798f8dabe92d15"},
      {"\xe9t\xe9", "82de2b9bec7de263f341aa7daeb038cda5163d91"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> cipherBytes(20);
    for (size_t i = 0; i < cipherBytes.size(); ++i) cipherBytes[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> bytes = cipherBytes;
    PkwareCipher(c.password).Decrypt(bytes);
    EXPECT_EQ(ToHex(bytes), c.plainHex) << c.password;
    PkwareCipher(c.password).Encrypt(bytes);
    EXPECT_EQ(bytes, cipherBytes) << c.password;
  }
}

TEST(ZipPkwareCipher, KeysDependOnEveryPasswordByteAndOnThePlainText) {
  const auto plain = TestData(300, 5);
  auto encrypt = [&](std::string_view password, std::vector<uint8_t> bytes) {
    PkwareCipher(password).Encrypt(bytes);
    return bytes;
  };
  const auto base = encrypt("Tolvik_38", plain);
  EXPECT_NE(base, plain);
  EXPECT_NE(encrypt("Tolvik_39", plain), base);
  EXPECT_NE(encrypt("tolvik_38", plain), base);
  // A change in one plain byte changes every cipher byte after it, not only that one.
  auto changed = plain;
  changed[100] ^= 1;
  const auto other = encrypt("Tolvik_38", changed);
  EXPECT_TRUE(std::equal(base.begin(), base.begin() + 100, other.begin()));
  size_t differing = 0;
  for (size_t i = 101; i < base.size(); ++i) differing += base[i] != other[i];
  EXPECT_GT(differing, 150u);
  // Split work gives the same stream as one pass: the keys carry over.
  PkwareCipher split("Tolvik_38");
  auto parts = plain;
  split.Encrypt(std::span<uint8_t>(parts).first(37));
  split.Encrypt(std::span<uint8_t>(parts).subspan(37));
  EXPECT_EQ(parts, base);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "ZipTestSupport.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

using namespace qrvl::zip;
using namespace qrvl::zip::test;

namespace {

const std::string kPassword = "Tolvik_38";

struct Item {
  std::string name;
  std::vector<uint8_t> data;
  EntryOptions options;
};

std::vector<uint8_t> Build(const std::vector<Item>& items, std::string_view comment = {}) {
  ZipWriter writer(FixedRandom(7));
  for (const Item& it : items) {
    EXPECT_EQ(writer.AddEntry(it.name, it.data, it.options), ZipError::None) << it.name;
  }
  EXPECT_EQ(writer.SetComment(comment), ZipError::None);
  return writer.Finish();
}

EntryOptions Deflated(int level, std::string password = {}) {
  EntryOptions o;
  o.Level = level;
  o.Password = std::move(password);
  return o;
}

EntryOptions Stored(std::string password = {}) {
  EntryOptions o;
  o.Deflate = false;
  o.Password = std::move(password);
  return o;
}

// Two plain entries and an encrypted one: the archive the damage tests work on.
std::vector<Item> SmallItems() {
  return {{"eins.txt", TestData(2000, 1), Deflated(6)},
          {"zwei.bin", TestData(100, 2), Stored()},
          {"drei.txt", TestData(500, 3), Deflated(6, kPassword)}};
}

}  // namespace

TEST(ZipReader, RoundTripOfEveryEntryKind) {
  std::vector<Item> items;
  for (int level = 0; level <= 9; ++level) {
    items.push_back({"level" + std::to_string(level) + ".txt", TestData(5000, 10 + level), Deflated(level)});
  }
  items.push_back({"stored.bin", TestData(3000, 30), Stored()});
  items.push_back({"empty-stored", {}, Stored()});
  items.push_back({"empty-deflated", {}, Deflated(6)});
  items.push_back({"crypt-deflated.txt", TestData(4000, 40), Deflated(6, kPassword)});
  items.push_back({"crypt-stored.bin", TestData(700, 41), Stored(kPassword)});
  items.push_back({"crypt-empty", {}, Deflated(6, kPassword)});
  items.push_back({"caf\xe9 \xc0.txt", Bytes("8-bit name"), Deflated(1)});
  items.back().options.DosTime = 0x52B1;
  items.back().options.DosDate = 0x5A6E;

  std::string longComment(65535, 'c');
  longComment.replace(100, 4, "PK\x05\x06");  // a signature inside the comment is not the end record
  for (const std::string& comment : {std::string(), std::string("A\tB"), longComment}) {
    const auto archive = Build(items, comment);
    ZipReader reader;
    ASSERT_EQ(reader.Open(archive), ZipError::None) << comment.size();
    EXPECT_EQ(reader.Comment(), comment);
    ASSERT_EQ(reader.Entries().size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      const ZipEntry& e = reader.Entries()[i];
      SCOPED_TRACE(it.name);
      EXPECT_EQ(e.Name, it.name);
      EXPECT_EQ(e.Method, it.options.Deflate ? 8 : 0);
      EXPECT_EQ(e.Encrypted, !it.options.Password.empty());
      EXPECT_EQ(e.UncompressedSize, it.data.size());
      EXPECT_EQ(e.DosTime, it.options.DosTime);
      EXPECT_EQ(e.DosDate, it.options.DosDate);
      std::vector<uint8_t> out;
      EXPECT_EQ(reader.Extract(i, out, it.options.Password), ZipError::None);
      EXPECT_EQ(out, it.data);
      EXPECT_EQ(reader.Extract(it.name, out, it.options.Password), ZipError::None);
      EXPECT_EQ(out, it.data);
    }
  }
  // The level reaches zlib: level 0 only wraps the data, level 9 packs it.
  const auto archive = Build(items);
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  EXPECT_GT(reader.Entries()[0].CompressedSize, 5000u);
  EXPECT_LT(reader.Entries()[9].CompressedSize, 2500u);
}

TEST(ZipReader, EmptyArchiveAndUnknownNames) {
  ZipReader reader;
  const auto empty = Build({});
  EXPECT_EQ(empty.size(), 22u);
  ASSERT_EQ(reader.Open(empty), ZipError::None);
  EXPECT_TRUE(reader.Entries().empty());

  const auto small = Build(SmallItems());
  ASSERT_EQ(reader.Open(small), ZipError::None);
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_EQ(reader.Find("EINS.TXT"), -1);  // names compare exactly
  EXPECT_EQ(reader.Find("zwei.bin"), 1);
  EXPECT_EQ(reader.Extract("nope", out), ZipError::NotFound);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(reader.Extract(size_t{3}, out), ZipError::NotFound);
  std::span<const uint8_t> raw;
  EXPECT_EQ(reader.RawEntry(3, raw), ZipError::NotFound);
}

TEST(ZipReader, EncryptedEntryNeedsItsPassword) {
  const auto archive = Build(SmallItems());
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  std::vector<uint8_t> out;
  EXPECT_EQ(reader.Extract("drei.txt", out), ZipError::NeedPassword);
  EXPECT_EQ(reader.Extract("drei.txt", out, "tolvik_38"), ZipError::WrongPassword);
  EXPECT_TRUE(out.empty());
  // A password given for a plain entry does no harm.
  EXPECT_EQ(reader.Extract("zwei.bin", out, kPassword), ZipError::None);
  EXPECT_EQ(out, TestData(100, 2));
}

// The check byte lets about one wrong password in 256 through; the CRC test
// must stop those. Stored data has no inflate step to fail first.
TEST(ZipReader, WrongPasswordsNeverExtract) {
  const std::vector<Item> items = {{"d", TestData(300, 50), Deflated(6, kPassword)},
                                   {"s", TestData(300, 51), Stored(kPassword)}};
  const auto archive = Build(items);
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  Lcg lcg(99);
  size_t pastCheckByte = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string password(1 + lcg.Next() % 12, ' ');
    for (char& c : password) c = static_cast<char>(33 + lcg.Next() % 90);
    if (password == kPassword) continue;
    for (size_t i = 0; i < items.size(); ++i) {
      std::vector<uint8_t> out;
      const ZipError err = reader.Extract(i, out, password);
      ASSERT_TRUE(err == ZipError::WrongPassword || err == ZipError::CrcMismatch || err == ZipError::DataError)
          << password << ": " << ZipErrorText(err);
      EXPECT_TRUE(out.empty());
      pastCheckByte += err != ZipError::WrongPassword;
    }
  }
  // The run did reach the CRC and inflate checks, not only the check byte.
  EXPECT_GT(pastCheckByte, 5u);
}

TEST(ZipReader, StreamedEntriesWithDataDescriptors) {
  const std::vector<StreamedEntry> entries = {
      {"sig-deflated", TestData(900, 60), true, "", true},
      {"nosig-deflated", TestData(900, 61), true, "", false},
      {"sig-stored", TestData(200, 62), false, "", true},
      {"nosig-crypt", TestData(900, 63), true, kPassword, false},
      {"sig-crypt-stored", TestData(200, 64), false, kPassword, true},
      {"empty-crypt", {}, true, kPassword, true},
  };
  const auto archive = BuildStreamedArchive(entries);
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  ASSERT_EQ(reader.Entries().size(), entries.size());
  size_t expectedStart = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].Name);
    EXPECT_EQ(reader.Entries()[i].Flags & 8, 8);
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Extract(i, out, entries[i].Password), ZipError::None);
    EXPECT_EQ(out, entries[i].Data);
    if (!entries[i].Password.empty()) {
      EXPECT_EQ(reader.Extract(i, out, "Tolvik_37"), ZipError::WrongPassword);
    }
    // The raw record runs through the descriptor: the records tile the body.
    std::span<const uint8_t> raw;
    ASSERT_EQ(reader.RawEntry(i, raw), ZipError::None);
    EXPECT_EQ(raw.data() - archive.data(), static_cast<std::ptrdiff_t>(expectedStart));
    const size_t descriptor = entries[i].DescriptorSignature ? 16 : 12;
    EXPECT_EQ(raw.size(), 30 + entries[i].Name.size() + reader.Entries()[i].CompressedSize + descriptor);
    expectedStart += raw.size();
  }
  EXPECT_EQ(expectedStart, CentralOffset(archive));
}

TEST(ZipReader, DescriptorThatDoesNotMatchIsRefusedForRawCopy) {
  auto archive = BuildStreamedArchive({{"x", TestData(100, 70), true, "", true}});
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  const size_t descriptor = 30 + 1 + reader.Entries()[0].CompressedSize;
  archive[descriptor + 4] ^= 0xFF;  // the CRC in the descriptor
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  std::span<const uint8_t> raw;
  EXPECT_EQ(reader.RawEntry(0, raw), ZipError::BadFormat);
  EXPECT_TRUE(raw.empty());
}

TEST(ZipReader, EveryPrefixIsAnError) {
  const auto archive = Build(SmallItems(), "key\tkey");
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  for (size_t length = 0; length < archive.size(); ++length) {
    // A copy of exactly that length, so that ASan sees any read past it.
    const std::vector<uint8_t> prefix(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length));
    const ZipError err = reader.Open(prefix);
    EXPECT_NE(err, ZipError::None) << length;
    EXPECT_TRUE(reader.Entries().empty()) << length;
    EXPECT_TRUE(reader.Comment().empty()) << length;
  }
}

TEST(ZipReader, DamagedFieldsGiveTheirErrors) {
  const auto base = Build(SmallItems());
  const size_t end = EndOffset(base);
  const size_t dir = CentralOffset(base);
  const uint32_t dirSize = 3 * 46 + 8 + 8 + 8;
  ASSERT_EQ(end - dir, dirSize);
  const uint32_t firstCompressed = qrvl::bytes::ReadLe32(base, dir + 20);
  // Both: the same field in the directory record and in the local header.
  enum Where { End, Dir, Local, Both };
  struct Case {
    const char* what;
    Where where;
    size_t offset;
    int width;
    uint32_t value;
    ZipError open;
    std::optional<ZipError> extract;  // of entry 0; nullopt: any error
  };
  const Case cases[] = {
      {"entry count too high", End, 8, 4, 0x00040004, ZipError::Truncated, {}},
      {"entry count too low", End, 8, 4, 0x00020002, ZipError::BadFormat, {}},
      {"entry counts disagree", End, 8, 2, 2, ZipError::Unsupported, {}},
      {"second disk", End, 4, 2, 1, ZipError::Unsupported, {}},
      {"zip64 entry count", End, 8, 4, 0xFFFFFFFF, ZipError::Unsupported, {}},
      {"directory past the end record", End, 12, 4, dirSize + 1, ZipError::Truncated, {}},
      {"directory too short", End, 12, 4, dirSize - 1, ZipError::Truncated, {}},
      {"directory offset moved", End, 16, 4, static_cast<uint32_t>(dir) + 1, ZipError::Truncated, {}},
      {"directory offset at a local header", End, 16, 4, 0, ZipError::BadFormat, {}},
      {"directory offset huge", End, 16, 4, 0xFFFFFFF0, ZipError::Truncated, {}},
      {"comment length", End, 20, 2, 1, ZipError::BadFormat, {}},
      {"end signature", End, 0, 1, 0, ZipError::BadFormat, {}},
      {"directory signature", Dir, 0, 1, 0, ZipError::BadFormat, {}},
      {"name length huge", Dir, 28, 2, 0xFFFF, ZipError::Truncated, {}},
      {"extra length huge", Dir, 30, 2, 0xFFFF, ZipError::Truncated, {}},
      {"comment length huge", Dir, 32, 2, 0xFFFF, ZipError::Truncated, {}},
      {"disk start", Dir, 34, 2, 1, ZipError::Unsupported, {}},
      {"local offset past the end", Dir, 42, 4, 0x7FFFFFFF, ZipError::None, ZipError::Truncated},
      {"local offset into the data", Dir, 42, 4, 1, ZipError::None, ZipError::BadFormat},
      {"local offset zip64", Dir, 42, 4, 0xFFFFFFFF, ZipError::None, ZipError::Unsupported},
      {"compressed size past the end", Dir, 20, 4, 0x7FFFFFFF, ZipError::None, ZipError::Truncated},
      {"compressed size short", Both, 20, 4, firstCompressed / 2, ZipError::None, ZipError::DataError},
      {"compressed size zip64", Dir, 20, 4, 0xFFFFFFFF, ZipError::None, ZipError::Unsupported},
      {"uncompressed size larger", Both, 24, 4, 2001, ZipError::None, ZipError::DataError},
      {"uncompressed size smaller", Both, 24, 4, 1999, ZipError::None, ZipError::DataError},
      {"uncompressed size huge", Both, 24, 4, 0x7FFFFFFF, ZipError::None, ZipError::DataError},
      {"crc", Both, 16, 4, 0x12345678, ZipError::None, ZipError::CrcMismatch},
      {"method unknown", Dir, 10, 2, 12, ZipError::None, ZipError::Unsupported},
      {"deflated read as stored", Both, 10, 2, 0, ZipError::None, ZipError::BadFormat},
      {"encrypted flag on plain data", Both, 8, 2, 1, ZipError::None, ZipError::NeedPassword},
      {"strong encryption", Dir, 8, 2, 0x41, ZipError::None, ZipError::Unsupported},
      {"local signature", Local, 0, 1, 0, ZipError::None, ZipError::BadFormat},
      {"local name length huge", Local, 26, 2, 0xFFFF, ZipError::None, ZipError::Truncated},
      // The first entry now runs 3 bytes into the second one's header.
      {"local extra length", Local, 28, 2, 3, ZipError::Overlap, {}},
      // One header says something else than the other: readers that believe
      // different copies would read different things.
      {"directory crc only", Dir, 16, 4, 0x12345678, ZipError::None, ZipError::HeaderMismatch},
      {"directory compressed size only", Dir, 20, 4, firstCompressed / 2, ZipError::None, ZipError::HeaderMismatch},
      {"directory uncompressed size only", Dir, 24, 4, 2001, ZipError::None, ZipError::HeaderMismatch},
      {"directory method only", Dir, 10, 2, 0, ZipError::None, ZipError::HeaderMismatch},
      {"directory encrypted flag only", Dir, 8, 2, 1, ZipError::None, ZipError::HeaderMismatch},
      {"local crc only", Local, 14, 4, 0x12345678, ZipError::None, ZipError::HeaderMismatch},
      {"local compressed size only", Local, 18, 4, firstCompressed + 1, ZipError::None, ZipError::HeaderMismatch},
      {"local uncompressed size only", Local, 22, 4, 1999, ZipError::None, ZipError::HeaderMismatch},
      {"local method only", Local, 8, 2, 0, ZipError::None, ZipError::HeaderMismatch},
      {"local descriptor flag only", Local, 6, 2, 8, ZipError::None, ZipError::HeaderMismatch},
      {"local utf-8 flag only", Local, 6, 2, 0x800, ZipError::None, ZipError::HeaderMismatch},
      {"local name", Local, 30, 1, 'E', ZipError::None, ZipError::HeaderMismatch},
      // What no reader compares: the compressor's hint and the time.
      {"local compression hint", Local, 6, 2, 2, ZipError::None, ZipError::None},
      {"local time", Local, 10, 2, 0x1234, ZipError::None, ZipError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto archive = base;
    const size_t at = (c.where == End ? end : c.where == Local ? 0 : dir) + c.offset;
    for (int i = 0; i < c.width; ++i) archive[at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    // A local header holds the shared fields two bytes earlier than a directory record.
    for (int i = 0; c.where == Both && i < c.width; ++i)
      archive[c.offset - 2 + i] = static_cast<uint8_t>(c.value >> (8 * i));
    ZipReader reader;
    EXPECT_EQ(reader.Open(archive), c.open) << ZipErrorText(reader.Open(archive));
    if (c.open != ZipError::None) {
      EXPECT_TRUE(reader.Entries().empty());
      continue;
    }
    std::vector<uint8_t> out;
    const ZipError err = reader.Extract(size_t{0}, out);
    if (c.extract) {
      EXPECT_EQ(err, *c.extract) << ZipErrorText(err);
    } else {
      EXPECT_NE(err, ZipError::None);
    }
    EXPECT_EQ(out.empty(), err != ZipError::None);
    // The other entries do not depend on the damaged one.
    EXPECT_EQ(reader.Extract(size_t{1}, out), ZipError::None);
    EXPECT_EQ(out, TestData(100, 2));
  }
}

// Archives whose entries share bytes (one entry named many times, an entry
// inside another's data, data that runs into the directory) inflate far
// beyond their size: they are damaged, as Info-ZIP calls them.
TEST(ZipReader, EntriesThatOverlapMakeTheArchiveDamaged) {
  using qrvl::bytes::PutLe32;
  const auto base = Build({{"a.txt", TestData(3000, 5), Deflated(6)}, {"b.txt", TestData(300, 6), Deflated(6)}});
  ZipReader sound;
  ASSERT_EQ(sound.Open(base), ZipError::None);
  const size_t dir = CentralOffset(base);
  const size_t end = EndOffset(base);
  const size_t firstRecord = 46 + 5;  // both names have five characters
  const uint32_t bSize = sound.Entries()[1].CompressedSize;
  const uint32_t bOffset = sound.Entries()[1].LocalHeaderOffset;
  // The directory's first record sixteen times over, all pointing at one entry.
  std::vector<uint8_t> repeated(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(dir));
  const auto at = [&](size_t offset) { return base.begin() + static_cast<std::ptrdiff_t>(offset); };
  for (int i = 0; i < 16; ++i) repeated.insert(repeated.end(), at(dir), at(dir + firstRecord));
  repeated.insert(repeated.end(), at(end), base.end());
  const size_t newEnd = repeated.size() - 22;
  repeated[newEnd + 8] = repeated[newEnd + 10] = 16;
  PutLe32(repeated, newEnd + 12, 16 * firstRecord);
  // The second record points at the first entry.
  auto sameStart = base;
  PutLe32(sameStart, dir + firstRecord + 42, 0);
  // The first entry's data (in both headers) runs over the second entry.
  auto covering = base;
  const uint32_t aCovering = bOffset + 30 + 5 + bSize - (30 + 5);
  PutLe32(covering, 18, aCovering);
  PutLe32(covering, dir + 20, aCovering);
  // The second entry's data runs into the directory.
  auto intoDirectory = base;
  PutLe32(intoDirectory, bOffset + 18, bSize + 10);
  PutLe32(intoDirectory, dir + firstRecord + 20, bSize + 10);
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
    ZipError open;
  };
  const Case cases[] = {
      {"sound", base, ZipError::None},
      {"one entry named sixteen times", repeated, ZipError::Overlap},
      {"two records, one local header", sameStart, ZipError::Overlap},
      {"an entry inside another's data", covering, ZipError::Overlap},
      {"data running into the directory", intoDirectory, ZipError::Overlap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipReader reader;
    EXPECT_EQ(reader.Open(c.archive), c.open) << ZipErrorText(reader.Open(c.archive));
    EXPECT_EQ(reader.Entries().empty(), c.open != ZipError::None);
  }
}

// Extraction goes through one buffer: pieces of at most 64 KiB whatever the
// entry's size, never more data than the directory gives, and a sink that
// refuses stops it at once.
TEST(ZipReader, ExtractionStreamsThroughOneBuffer) {
  const std::vector<uint8_t> big(8u << 20, 'z');
  auto archive = Build({{"big", big, Deflated(9)}, {"big-crypt", big, Deflated(9, kPassword)}});
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    size_t total = 0, largest = 0, pieces = 0;
    uint32_t crc = 0;
    EXPECT_EQ(reader.ExtractTo(
                  i,
                  [&](std::span<const uint8_t> piece) {
                    total += piece.size();
                    largest = std::max(largest, piece.size());
                    ++pieces;
                    crc = Crc32(piece, crc);
                    return true;
                  },
                  kPassword),
              ZipError::None);
    EXPECT_EQ(total, big.size());
    EXPECT_LE(largest, size_t{1} << 16);
    EXPECT_EQ(crc, Crc32(big));
    size_t calls = 0;
    EXPECT_EQ(reader.ExtractTo(
                  i,
                  [&calls](std::span<const uint8_t>) {
                    ++calls;
                    return false;
                  },
                  kPassword),
              ZipError::OutputFailed);
    EXPECT_EQ(calls, 1u);
  }
  // Both headers say 1000 bytes; the data inflates to 8 MiB: it stops at 1000.
  qrvl::bytes::PutLe32(archive, 22, 1000);
  qrvl::bytes::PutLe32(archive, CentralOffset(archive) + 24, 1000);
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  size_t given = 0;
  EXPECT_EQ(reader.ExtractTo(size_t{0},
                             [&given](std::span<const uint8_t> p) {
                               given += p.size();
                               return true;
                             }),
            ZipError::DataError);
  EXPECT_LE(given, 1000u);
  std::vector<uint8_t> out;
  EXPECT_EQ(reader.Extract(size_t{0}, out), ZipError::DataError);
  EXPECT_TRUE(out.empty());
}

// Changing any one byte anywhere must never make the reader hand out wrong
// data: it either fails or gives the entry's original bytes.
TEST(ZipReader, NoSingleByteDamageGivesWrongData) {
  const auto items = SmallItems();
  const auto base = Build(items, "k1\tk2");
  for (size_t at = 0; at < base.size(); ++at) {
    for (uint8_t change : {0x01, 0x80, 0xFF}) {
      auto archive = base;
      archive[at] ^= change;
      ZipReader reader;
      if (reader.Open(archive) != ZipError::None) {
        continue;
      }
      for (size_t i = 0; i < reader.Entries().size() && i < items.size(); ++i) {
        std::vector<uint8_t> out;
        if (reader.Extract(i, out, items[i].options.Password) == ZipError::None) {
          EXPECT_EQ(out, items[i].data) << "byte " << at << " entry " << i;
        }
        std::span<const uint8_t> raw;
        if (reader.RawEntry(i, raw) == ZipError::None) {
          EXPECT_GE(raw.data(), archive.data());
          EXPECT_LE(raw.data() + raw.size(), archive.data() + archive.size());
        }
      }
    }
  }
}

TEST(ZipReader, Zip64EndLocatorIsUnsupported) {
  // A zip64 end locator sits right before the end record.
  auto archive = Build({});
  std::vector<uint8_t> locator(20, 0);
  qrvl::bytes::PutLe32(locator, 0, format::kZip64LocatorSignature);
  archive.insert(archive.begin(), locator.begin(), locator.end());
  ZipReader reader;
  EXPECT_EQ(reader.Open(archive), ZipError::Unsupported);
}

TEST(ZipReader, FailedOpenForgetsThePreviousArchive) {
  const auto good = Build(SmallItems(), "keys");
  ZipReader reader;
  ASSERT_EQ(reader.Open(good), ZipError::None);
  const std::vector<uint8_t> junk(100, 'x');
  EXPECT_EQ(reader.Open(junk), ZipError::BadFormat);
  EXPECT_TRUE(reader.Entries().empty());
  EXPECT_TRUE(reader.Comment().empty());
  std::vector<uint8_t> out;
  EXPECT_EQ(reader.Extract(size_t{0}, out), ZipError::NotFound);
}

// A copy cut short loses its central directory: the walk over the local
// headers still finds every entry that lies wholly inside, and never hands
// out wrong data for the one that was cut.
TEST(ZipReader, LocalHeaderWalkRecoversEveryPrefix) {
  const auto items = SmallItems();
  const auto archive = Build(items, "k1\tk2");
  const size_t dir = CentralOffset(archive, 5);
  ZipReader whole;
  ASSERT_EQ(whole.Open(archive), ZipError::None);
  // The entry whose header lies wholly in the prefix but whose data does not.
  const auto cutEntry = [&](size_t length) -> std::optional<size_t> {
    for (size_t i = 0; i < items.size(); ++i) {
      const size_t header = whole.Entries()[i].LocalHeaderOffset + 30 + items[i].name.size();
      const size_t data = i + 1 < items.size() ? whole.Entries()[i + 1].LocalHeaderOffset : dir;
      if (length >= header && length < data) return i;
    }
    return std::nullopt;
  };
  size_t boundaries = 0;
  for (size_t length = 0; length <= archive.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> prefix(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length));
    ZipReader reader;
    const ZipReader::LocalWalkEnd end = reader.OpenFromLocalHeaders(prefix);
    ASSERT_LE(reader.Entries().size(), items.size());
    if (const std::optional<size_t> cut = cutEntry(length)) {
      // Listed, so that the damage can be named.
      ASSERT_EQ(reader.Entries().size(), *cut + 1);
      std::vector<uint8_t> out;
      EXPECT_EQ(reader.Extract(*cut, out, items[*cut].options.Password), ZipError::Truncated);
    }
    size_t whole = 0;  // entries whose data lies wholly inside the prefix
    for (size_t i = 0; i < reader.Entries().size(); ++i) {
      const ZipEntry& e = reader.Entries()[i];
      EXPECT_EQ(e.Name, items[i].name);
      std::vector<uint8_t> out;
      const ZipError err = reader.Extract(i, out, items[i].options.Password);
      if (err == ZipError::None) {
        EXPECT_EQ(out, items[i].data);
        ++whole;
      } else {
        EXPECT_EQ(err, ZipError::Truncated);
        EXPECT_EQ(i + 1, reader.Entries().size()) << "only the last entry can be cut";
      }
    }
    if (length >= dir) {
      EXPECT_EQ(whole, items.size());
      // A directory signature cut short is no record the walk can tell.
      EXPECT_EQ(end.Reason, length > dir && length < dir + 4 ? ZipError::Truncated : ZipError::None);
      EXPECT_EQ(end.Offset, dir);
    } else if (end.Reason == ZipError::None) {
      // Cut on a record boundary: the entries before it are whole.
      EXPECT_EQ(end.Offset, length);
      EXPECT_EQ(whole, reader.Entries().size());
      ++boundaries;
    } else {
      EXPECT_EQ(end.Reason, ZipError::Truncated);
      EXPECT_LT(whole, items.size());
    }
    // The comment comes with the intact end record only.
    EXPECT_EQ(reader.Comment(), length == archive.size() ? "k1\tk2" : "");
    EXPECT_EQ(end.EndRecord, length == archive.size());
  }
  EXPECT_EQ(boundaries, items.size());  // the start and before the second and third entry
}

TEST(ZipReader, LocalHeaderWalkOfAnArchiveWithADamagedDirectory) {
  const auto items = SmallItems();
  auto archive = Build(items, "keys");
  archive[CentralOffset(archive, 4)] ^= 0xFF;  // the first central signature
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::BadFormat);
  const ZipReader::LocalWalkEnd end = reader.OpenFromLocalHeaders(archive);
  EXPECT_EQ(end.Reason, ZipError::BadFormat);  // the damaged record is no zip record
  EXPECT_EQ(end.Offset, CentralOffset(archive, 4));
  ASSERT_EQ(reader.Entries().size(), items.size());
  EXPECT_EQ(reader.Comment(), "keys");
  EXPECT_TRUE(end.EndRecord);
  for (size_t i = 0; i < items.size(); ++i) {
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Extract(i, out, items[i].options.Password), ZipError::None) << i;
    EXPECT_EQ(out, items[i].data);
    std::span<const uint8_t> record;
    EXPECT_EQ(reader.RawCentralRecord(i, record), ZipError::NotFound);
    EXPECT_EQ(reader.RawEntry(i, record), ZipError::None);
  }
}

TEST(ZipReader, LocalHeaderWalkFindsTheDescriptorsOfStreamedEntries) {
  const std::vector<StreamedEntry> entries = {
      {"sig-deflated", TestData(900, 80), true, "", true},
      {"nosig-crypt", TestData(900, 81), true, kPassword, false},
      {"empty-stored", {}, false, "", false},
      {"sig-crypt-stored", TestData(200, 82), false, kPassword, true},
  };
  const auto archive = BuildStreamedArchive(entries);
  ZipReader central;
  ASSERT_EQ(central.Open(archive), ZipError::None);
  // Without the directory, cut right after the last descriptor.
  const std::vector<uint8_t> body(archive.begin(),
                                  archive.begin() + static_cast<std::ptrdiff_t>(CentralOffset(archive)));
  ZipReader reader;
  const ZipReader::LocalWalkEnd end = reader.OpenFromLocalHeaders(body);
  EXPECT_EQ(end.Reason, ZipError::None);
  EXPECT_EQ(end.Offset, body.size());
  ASSERT_EQ(reader.Entries().size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].Name);
    EXPECT_EQ(reader.Entries()[i].Crc32, central.Entries()[i].Crc32);
    EXPECT_EQ(reader.Entries()[i].CompressedSize, central.Entries()[i].CompressedSize);
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Extract(i, out, entries[i].Password), ZipError::None);
    EXPECT_EQ(out, entries[i].Data);
  }
  // A streamed entry cut off in its data or its descriptor is listed, so
  // that the damage can be named; the walk ends at its header.
  for (const size_t lost : {20, 10, 1}) {
    SCOPED_TRACE(lost);
    const std::vector<uint8_t> cut(body.begin(), body.end() - static_cast<std::ptrdiff_t>(lost));
    const ZipReader::LocalWalkEnd cutEnd = reader.OpenFromLocalHeaders(cut);
    EXPECT_EQ(cutEnd.Reason, ZipError::Truncated);
    EXPECT_EQ(cutEnd.Offset, central.Entries().back().LocalHeaderOffset);
    ASSERT_EQ(reader.Entries().size(), entries.size());
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Extract(entries.size() - 1, out, entries.back().Password), ZipError::Truncated);
    EXPECT_EQ(reader.Extract(size_t{0}, out, entries[0].Password), ZipError::None);
  }
}

// Streamed entries followed by a cut or by bytes that are no record: every
// entry that lies whole in the bytes is read, and the walk names the byte
// where the damage begins.
TEST(ZipReader, LocalHeaderWalkNamesWhereDamageAfterStreamedEntriesBegins) {
  struct Case {
    const char* what;
    StreamedEntry last;
    std::string password;        // given to the walk
    std::vector<uint8_t> after;  // appended to the entries
    size_t cut;                  // then this many bytes taken off the end
    ZipError reason;
    bool lastReadable;
  };
  const auto entry = [](bool deflate, std::string password, bool signature, bool sizesInLocal) {
    StreamedEntry e{"last", TestData(700, 90), deflate, std::move(password), signature};
    e.SizesInLocalHeader = sizesInLocal;
    return e;
  };
  const std::vector<uint8_t> junk = Bytes("JUNK after the entries");
  const std::vector<uint8_t> central = {0x50, 0x4B, 0x01};  // a directory signature cut short
  const Case cases[] = {
      {"signed descriptor, junk", entry(false, "", true, false), "", junk, 0, ZipError::BadFormat, true},
      {"unsigned, deflated, junk", entry(true, "", false, false), "", junk, 0, ZipError::BadFormat, true},
      {"unsigned, encrypted, junk", entry(true, kPassword, false, false), kPassword, junk, 0, ZipError::BadFormat,
       true},
      {"zip -P, junk", entry(true, kPassword, true, true), "", junk, 0, ZipError::BadFormat, true},
      {"zip -P, directory cut short", entry(true, kPassword, true, true), "", central, 0, ZipError::Truncated, true},
      {"unsigned, deflated, directory cut short", entry(true, "", false, false), "", central, 0, ZipError::Truncated,
       true},
      {"zip -P, descriptor cut", entry(true, kPassword, true, true), "", {}, 5, ZipError::Truncated, true},
      {"encrypted, descriptor cut", entry(true, kPassword, false, false), kPassword, {}, 5, ZipError::Truncated, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<StreamedEntry> entries = {{"first", TestData(300, 91), true, "", true}, c.last};
    const auto archive = BuildStreamedArchive(entries);
    ZipReader whole;
    ASSERT_EQ(whole.Open(archive), ZipError::None);
    std::vector<uint8_t> bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(CentralOffset(archive)));
    const size_t entriesEnd = bytes.size();
    bytes.insert(bytes.end(), c.after.begin(), c.after.end());
    bytes.resize(bytes.size() - c.cut);
    ZipReader reader;
    const ZipReader::LocalWalkEnd end = reader.OpenFromLocalHeaders(bytes, c.password);
    EXPECT_EQ(end.Reason, c.reason);
    // Where the damage begins: after the last descriptor, or at it when it is the one cut.
    const size_t descriptor = entriesEnd - (c.last.DescriptorSignature ? 16 : 12);
    EXPECT_EQ(end.Offset, c.cut > 0 ? descriptor : entriesEnd);
    ASSERT_EQ(reader.Entries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      std::vector<uint8_t> out;
      const ZipError err = reader.Extract(i, out, entries[i].Password);
      if (i == 0 || c.lastReadable) {
        EXPECT_EQ(err, ZipError::None) << i;
        EXPECT_EQ(out, entries[i].Data) << i;
        EXPECT_EQ(reader.Entries()[i].CompressedSize, whole.Entries()[i].CompressedSize) << i;
      } else {
        EXPECT_EQ(err, ZipError::Truncated) << i;
      }
    }
  }
}

TEST(ZipReader, LocalHeaderWalkStopsAtForeignBytes) {
  const auto items = SmallItems();
  auto archive = Build(items);
  ZipReader reader;
  ASSERT_EQ(reader.Open(archive), ZipError::None);
  const size_t second = reader.Entries()[1].LocalHeaderOffset;
  archive[second + 2] = 'X';  // the second local signature
  const ZipReader::LocalWalkEnd end = reader.OpenFromLocalHeaders(archive);
  EXPECT_EQ(end.Reason, ZipError::BadFormat);
  EXPECT_EQ(end.Offset, second);
  ASSERT_EQ(reader.Entries().size(), 1u);
  const std::vector<uint8_t> junk = Bytes("not a zip archive at all");
  EXPECT_EQ(reader.OpenFromLocalHeaders(junk).Reason, ZipError::BadFormat);
  EXPECT_TRUE(reader.Entries().empty());
}

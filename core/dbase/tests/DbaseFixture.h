// Small dBASE files built byte by byte, so tests can also build damaged ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "bytes/ByteWriter.h"
#include "dbase/DbfRecordScanner.h"

namespace qrvl::dbase::testing {

struct FixtureField {
  std::string Name;
  char Type;
  uint8_t Width;
};

struct FixtureRecord {
  bool Deleted;
  std::vector<std::string> Values;  // padded with blanks to the width
};

// The module's own byte writers, so a damaged field is written as the reader reads it.
using bytes::PutBe16;
using bytes::PutBe32;
using bytes::PutLe16;
using bytes::PutLe32;

// A file read the way the starter reads the table: through a StreamReader
// that gives at most `piece` bytes a call and fails once `failAt` bytes have
// been read. Counts the calls and remembers a failed one.
struct PieceStream {
  std::vector<uint8_t> bytes;
  size_t piece = std::numeric_limits<size_t>::max();
  size_t failAt = std::numeric_limits<size_t>::max();
  size_t pos = 0;
  size_t calls = 0;
  bool failed = false;

  StreamReader Reader() {
    return [this](std::span<uint8_t> into, size_t& got) {
      ++calls;
      got = 0;
      if (pos >= failAt) {
        failed = true;
        return false;
      }
      got = std::min({into.size(), piece, bytes.size() - pos, failAt - pos});
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos), got, into.begin());
      pos += got;
      return true;
    };
  }
};

inline void Append(std::vector<uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A table the way dBASE writes it: header, descriptors, 0x0D, records, 0x1A.
inline std::vector<uint8_t> MakeDbf(uint8_t version, const std::vector<FixtureField>& fields,
                                    const std::vector<FixtureRecord>& records) {
  size_t recordLength = 1;
  for (const FixtureField& f : fields) recordLength += f.Width;
  const size_t headerLength = 32 + 32 * fields.size() + 1;
  std::vector<uint8_t> b(headerLength, 0);
  b[0] = version;
  b[1] = 125;  // 2025
  b[2] = 6;
  b[3] = 1;
  PutLe32(b, 4, static_cast<uint32_t>(records.size()));
  PutLe16(b, 8, static_cast<uint16_t>(headerLength));
  PutLe16(b, 10, static_cast<uint16_t>(recordLength));
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t at = 32 + 32 * i;
    for (size_t k = 0; k < fields[i].Name.size() && k < 11; ++k) b[at + k] = static_cast<uint8_t>(fields[i].Name[k]);
    b[at + 11] = static_cast<uint8_t>(fields[i].Type);
    b[at + 16] = fields[i].Width;
  }
  b[headerLength - 1] = 0x0D;
  for (const FixtureRecord& r : records) {
    b.push_back(r.Deleted ? '*' : ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < r.Values.size() ? r.Values[i] : std::string();
      v.resize(fields[i].Width, ' ');
      Append(b, v);
    }
  }
  b.push_back(0x1A);
  return b;
}

// A memo field's text: the block number right-aligned in 10 characters.
inline std::string MemoRef(uint32_t block) {
  std::string digits = std::to_string(block);
  return std::string(10 - digits.size(), ' ') + digits;
}

}  // namespace qrvl::dbase::testing

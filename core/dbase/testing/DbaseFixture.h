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
#include "dbase/MemoStream.h"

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

// dBASE III: header block, then each memo from its own 512-byte block on.
inline std::vector<uint8_t> DbaseIIIMemo(const std::vector<std::vector<uint8_t>>& memos,
                                         const std::vector<uint8_t>& endMark, std::vector<uint32_t>& blocks) {
  std::vector<uint8_t> file(512, 0);
  for (const std::vector<uint8_t>& m : memos) {
    blocks.push_back(static_cast<uint32_t>(file.size() / 512));
    file.insert(file.end(), m.begin(), m.end());
    file.insert(file.end(), endMark.begin(), endMark.end());
    file.resize((file.size() + 511) / 512 * 512, 0);
  }
  PutLe32(file, 0, static_cast<uint32_t>(file.size() / 512));
  return file;
}

inline std::vector<uint8_t> DbaseIVMemo(const std::vector<std::vector<uint8_t>>& memos, uint16_t blockSize,
                                        std::vector<uint32_t>& blocks) {
  std::vector<uint8_t> file(blockSize < 512 ? 512 : blockSize, 0);
  PutLe16(file, 20, blockSize);
  file.resize((file.size() + blockSize - 1) / blockSize * blockSize, 0);
  for (const std::vector<uint8_t>& m : memos) {
    blocks.push_back(static_cast<uint32_t>(file.size() / blockSize));
    const size_t at = file.size();
    file.resize(at + 8);
    file[at] = 0xFF;
    file[at + 1] = 0xFF;
    file[at + 2] = 0x08;
    file[at + 3] = 0x00;
    PutLe32(file, at + 4, static_cast<uint32_t>(m.size() + 8));
    file.insert(file.end(), m.begin(), m.end());
    file.resize((file.size() + blockSize - 1) / blockSize * blockSize, 0);
  }
  return file;
}

inline std::vector<uint8_t> FoxProMemo(const std::vector<std::vector<uint8_t>>& memos, uint16_t blockSize,
                                       std::vector<uint32_t>& blocks) {
  std::vector<uint8_t> file(512, 0);
  PutBe16(file, 6, blockSize);
  for (const std::vector<uint8_t>& m : memos) {
    file.resize((file.size() + blockSize - 1) / blockSize * blockSize, 0);
    blocks.push_back(static_cast<uint32_t>(file.size() / blockSize));
    const size_t at = file.size();
    file.resize(at + 8);
    PutBe32(file, at, 0);  // picture (binary) memo
    PutBe32(file, at + 4, static_cast<uint32_t>(m.size()));
    file.insert(file.end(), m.begin(), m.end());
  }
  return file;
}

// A file read at positions, as the starter reads a memo file: at most
// `piece` bytes a call, a failure for any read that reaches `failAt`. Counts
// the bytes handed out, so a test sees how much of the file was read.
struct PositionedPieces {
  std::vector<uint8_t> bytes;
  size_t piece = std::numeric_limits<size_t>::max();
  uint64_t failAt = std::numeric_limits<uint64_t>::max();
  uint64_t bytesRead = 0;
  bool failed = false;

  MemoSource Source() {
    return {bytes.size(), [this](uint64_t offset, std::span<uint8_t> into, size_t& got) {
              got = 0;
              if (offset + into.size() > failAt && into.size() > 0) {
                failed = true;
                return false;
              }
              if (offset >= bytes.size()) return true;
              got = static_cast<size_t>(std::min<uint64_t>({into.size(), piece, bytes.size() - offset}));
              std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), got, into.begin());
              bytesRead += got;
              return true;
            }};
  }
};

}  // namespace qrvl::dbase::testing

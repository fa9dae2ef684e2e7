// Benchmark: the disc validator's lexicon check on tables of 10,000 and of
// 20,000 records, for the three kinds of table whose memo check once took
// time that grew with the square of the records: dBASE III memos that end in
// a single 0x1A, every record pointing at one large memo, memos with no end
// mark. It prints each time and the ratio of the larger to the smaller:
// about 2 when the check is linear, about 4 when it is quadratic.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Checks.h"
#include "DiscFiles.h"
#include "bytes/ByteWriter.h"

using namespace qrvl;
using namespace qrvl::discvalidator;

namespace {

using Bytes = std::vector<uint8_t>;

class Files : public DiscFiles {
 public:
  std::map<std::string, Bytes> Content;
  bool FileExists(const std::string& path) override { return Content.count(path) != 0; }
  ReadResult Read(const std::string& path, Bytes& bytes) override {
    auto it = Content.find(path);
    if (it == Content.end()) return ReadResult::Missing;
    bytes = it->second;
    return ReadResult::Ok;
  }
};

struct Field {
  const char* Name;
  char Type;
  uint8_t Width;
};
constexpr Field kFields[] = {{"VELD1", 'C', 50},   {"VELD2", 'C', 254},  {"VELD3", 'C', 254}, {"VELD4", 'C', 100},
                             {"LEXTYPE", 'C', 40}, {"BLOBTYPE", 'C', 4}, {"BLOB", 'M', 10}};

Bytes Table(const std::vector<uint32_t>& blocks) {
  const size_t headerLength = 32 + 32 * std::size(kFields) + 1;
  size_t recordLength = 1;
  for (const Field& f : kFields) recordLength += f.Width;
  Bytes b(32, 0);
  b[0] = 0x83;
  bytes::PutLe32(b, 4, static_cast<uint32_t>(blocks.size()));
  bytes::PutLe16(b, 8, static_cast<uint16_t>(headerLength));
  bytes::PutLe16(b, 10, static_cast<uint16_t>(recordLength));
  for (const Field& f : kFields) {
    Bytes d(32, 0);
    std::copy_n(f.Name, std::char_traits<char>::length(f.Name), d.begin());
    d[11] = static_cast<uint8_t>(f.Type);
    d[16] = f.Width;
    b.insert(b.end(), d.begin(), d.end());
  }
  b.push_back(0x0D);
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::string record = " w" + std::to_string(i);
    record.resize(1 + 50 + 254 + 254 + 100 + 40, ' ');
    record += "wav ";
    const std::string number = std::to_string(blocks[i]);
    record += std::string(10 - number.size(), ' ') + number;
    b.insert(b.end(), record.begin(), record.end());
  }
  b.push_back(0x1A);
  return b;
}

// Block 0 the header, then each memo from a block of its own, followed by `mark`.
Bytes Memo(const std::vector<Bytes>& memos, const Bytes& mark, std::vector<uint32_t>& blocks) {
  Bytes b(512, 0);
  b[16] = 3;
  for (const Bytes& m : memos) {
    blocks.push_back(static_cast<uint32_t>(b.size() / 512));
    b.insert(b.end(), m.begin(), m.end());
    b.insert(b.end(), mark.begin(), mark.end());
    b.resize((b.size() + 511) / 512 * 512, 0);
  }
  bytes::PutLe32(b, 0, static_cast<uint32_t>(b.size() / 512));
  return b;
}

enum class Kind { SingleMarks, OneSharedMemo, NoEndMarks };

Files Course(Kind kind, size_t records) {
  std::vector<uint32_t> blocks;
  Bytes memo;
  if (kind == Kind::OneSharedMemo) {
    memo = Memo({Bytes(size_t{2} << 20, 'x')}, {0x1A, 0x1A}, blocks);
    blocks.assign(records, blocks[0]);
  } else {
    memo = Memo(std::vector<Bytes>(records, Bytes{'s', 'n', 'd'}), kind == Kind::SingleMarks ? Bytes{0x1A} : Bytes{},
                blocks);
  }
  Files f;
  f.Content["\\Lexicon\\Lexicon.DBF"] = Table(blocks);
  f.Content["\\Lexicon\\Lexicon.DBT"] = std::move(memo);
  return f;
}

double Seconds(Kind kind, size_t records) {
  Files files = Course(kind, records);
  const auto start = std::chrono::steady_clock::now();
  Findings found;
  CheckLexicon(files, found);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const struct {
    Kind kind;
    const char* name;
  } kinds[] = {{Kind::SingleMarks, "dBASE III memos ending in a single 0x1A"},
               {Kind::OneSharedMemo, "every record pointing at one memo of 2 MiB"},
               {Kind::NoEndMarks, "memos without an end mark"}};
  constexpr size_t kSmall = 10000, kLarge = 20000;
  std::printf("lexicon check: %zu records against %zu (linear: ratio about 2; quadratic: about 4)\n", kLarge, kSmall);
  for (const auto& k : kinds) {
    const double small = Seconds(k.kind, kSmall), large = Seconds(k.kind, kLarge);
    std::printf("  %-46s %8.3f s  %8.3f s  ratio %.2f\n", k.name, small, large, small > 0 ? large / small : 0.0);
  }
  return 0;
}

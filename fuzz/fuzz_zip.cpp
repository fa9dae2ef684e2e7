// libFuzzer target: the zip reader and the edit that rebuilds an archive.
//
// Input: the archive. Every entry is extracted with the report password and
// without one, its raw records are read; then an edit puts one entry and
// removes another (names and data chosen from the input) and, when it
// succeeds, every entry kept from the input must extract from the result to
// exactly what it extracted to before (abort() otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "zip/ZipEdit.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

using namespace qrvl::zip;
using qrvl::fuzz::Check;

namespace {

constexpr std::string_view kPassword = "Tolvik_38";

struct Extracted {
  ZipError WithPassword;
  std::vector<uint8_t> DataWithPassword;
  ZipError WithoutPassword;
  std::vector<uint8_t> DataWithout;

  bool operator==(const Extracted&) const = default;
};

Extracted ExtractBoth(const ZipReader& reader, size_t index) {
  Extracted x;
  x.WithPassword = reader.Extract(index, x.DataWithPassword, kPassword);
  x.WithoutPassword = reader.Extract(index, x.DataWithout);
  Check(x.WithPassword == ZipError::None || x.DataWithPassword.empty());
  Check(x.WithoutPassword == ZipError::None || x.DataWithout.empty());
  return x;
}

// The same random bytes every time, so that a run can be repeated.
void FixedRandom(std::span<uint8_t> out) {
  uint8_t v = 0x5A;
  for (uint8_t& b : out) b = v++;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> archive(data, data + size);  // a copy of its own: ASan sees reads past it
  ZipReader reader;
  const ZipError opened = reader.Open(archive);
  if (opened != ZipError::None) Check(reader.Entries().empty());

  std::vector<Extracted> before;
  for (size_t i = 0; i < reader.Entries().size(); ++i) {
    before.push_back(ExtractBoth(reader, i));
    std::span<const uint8_t> raw;
    if (reader.RawEntry(i, raw) == ZipError::None) Check(!raw.empty());
    if (reader.RawCentralRecord(i, raw) == ZipError::None) Check(raw.size() >= 46);
  }
  std::vector<uint8_t> scratch = {1};
  Check(reader.Extract(reader.Entries().size(), scratch) == ZipError::NotFound && scratch.empty());
  if (!reader.Entries().empty()) {
    // By name: the first entry of that name, as extracted by its index.
    const ZipError e = reader.Extract(std::string_view(reader.Entries().front().Name), scratch, kPassword);
    Check(e == before.front().WithPassword && scratch == before.front().DataWithPassword);
  }

  // The edit: put an entry over an existing name (or a new one), remove another.
  const size_t n = reader.Entries().size();
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  const std::string putName = n > 0 && (choice & 1) != 0 ? reader.Entries()[choice % n].Name : "report.txt";
  const std::string removeName = n > 1 ? reader.Entries()[(choice / 2) % n].Name : "absent.txt";
  EntryOptions options;
  options.Deflate = (choice & 2) != 0;
  options.Level = choice % 10;
  if ((choice & 4) != 0) options.Password = std::string(kPassword);
  ZipEdit edit;
  edit.Put(putName, std::vector<uint8_t>(data, data + std::min<size_t>(size, 300)), options);
  edit.Remove(removeName);
  std::vector<uint8_t> out;
  const ZipError applied = edit.Apply(archive, out, FixedRandom);
  if (applied != ZipError::None) {
    Check(out.empty());
    return 0;
  }

  ZipReader result;
  Check(result.Open(out) == ZipError::None);
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = reader.Entries()[i].Name;
    if (name == putName || name == removeName) continue;
    Check(kept < result.Entries().size());
    Check(result.Entries()[kept].Name == name);
    Check(ExtractBoth(result, kept) == before[i]);
    ++kept;
  }
  // Then the entry put (a Remove of the same name takes it back), and nothing else.
  if (putName == removeName) {
    Check(result.Entries().size() == kept);
    return 0;
  }
  Check(result.Entries().size() == kept + 1);
  Check(result.Entries()[kept].Name == putName);
  std::vector<uint8_t> put;
  Check(result.Extract(kept, put, kPassword) == ZipError::None);
  Check(put == std::vector<uint8_t>(data, data + std::min<size_t>(size, 300)));
  return 0;
}

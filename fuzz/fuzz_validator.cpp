// libFuzzer target: the disc validator's readers.
//
// Input: 4 bytes (little-endian) then the data. The data is read, whole, as
// the UI text file and as a JPEG picture; and split, as in fuzz_dbase (the
// low 24 bits modulo the data's length plus one give the .DBF part's
// length), into a lexicon table and its memo file, which the lexicon check
// walks record by record. The top 8 bits choose where the UI text is cut
// into pieces.
//
// Besides finding crashes and memory that grows with what a file claims,
// it checks that the piece-by-piece scan of the UI text counts the lines
// the starter's own table counts, and that the memo check without reading
// gives what reading gives, for every block a record names (abort()
// otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "Checks.h"
#include "DiscFiles.h"
#include "JpegStructure.h"
#include "UiTextScan.h"
#include "bytes/ByteReader.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "lexicon/LexiconLookup.h"
#include "menu/UiTextTable.h"
#include "text/AnsiText.h"

using namespace qrvl;
using namespace qrvl::discvalidator;
using qrvl::fuzz::Check;

namespace {

class Files : public DiscFiles {
 public:
  std::map<std::string, std::vector<uint8_t>> Content;
  bool FileExists(const std::string& path) override { return Content.count(path) != 0; }
  ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override {
    auto it = Content.find(path);
    if (it == Content.end()) return ReadResult::Missing;
    bytes = it->second;
    return ReadResult::Ok;
  }
};

void CheckUiText(std::span<const uint8_t> data, size_t cut) {
  UiTextScan scan;
  scan.Feed(data.first(cut));
  scan.Feed(data.subspan(cut));
  scan.Finish();
  const menu::UiTextTable table = menu::UiTextTable::Parse(data);
  Check(scan.LineCount() == table.Count() && scan.Size() == data.size());
  for (int n = 0; n < UiTextScan::kKeptLines; ++n) Check(scan.HasText(n) == !text::Trim(table.Text(n)).empty());
}

void CheckJpeg(std::span<const uint8_t> data) {
  const JpegStructure s = CheckJpegStructure(data);
  if (s.Sound) Check(s.Format == PictureFormat::Jpeg && s.Width > 0 && s.Height > 0);
}

void CheckMemos(std::span<const uint8_t> dbf, std::span<const uint8_t> memo) {
  dbase::DbfTable table;
  if (dbase::DbfTable::Open(dbf, table) != dbase::DbaseError::None) return;
  dbase::MemoFile file;
  if (dbase::MemoFile::Open(memo, table.Memo(), file) != dbase::DbaseError::None) return;
  const dbase::DbfField* blob = table.FindField(lexicon::kBlobField);
  if (blob == nullptr) return;
  for (size_t r = 0; r < table.RecordCount(); ++r) {
    uint32_t block = 0;
    if (table.MemoBlock(r, *blob, block) != dbase::DbaseError::None) continue;
    std::vector<uint8_t> data;
    Check(file.Check(block) == file.Read(block, data));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t head = bytes::ReadLe32(std::span<const uint8_t>(data, 4), 0);
  // Copies of their own: ASan sees reads past them.
  const std::vector<uint8_t> rest(data + 4, data + size);
  const size_t split = (head & 0xFFFFFF) % (rest.size() + 1);
  const size_t cut = (head >> 24) % (rest.size() + 1);
  CheckUiText(rest, cut);
  CheckJpeg(rest);

  const std::vector<uint8_t> dbf(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(split));
  const std::vector<uint8_t> memo(rest.begin() + static_cast<std::ptrdiff_t>(split), rest.end());
  CheckMemos(dbf, memo);
  Files files;
  files.Content["\\Lexicon\\Lexicon.DBF"] = dbf;
  files.Content["\\Lexicon\\Lexicon.DBT"] = memo;
  files.Content["\\Lexicon\\Lexicon.FPT"] = memo;
  Findings found;
  CheckLexicon(files, found);
  for (const Finding& f : found.List()) {
    for (char c : f.Text) Check(!text::IsControlByte(c));  // names from the table reach a terminal escaped
  }
  return 0;
}

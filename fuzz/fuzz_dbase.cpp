// libFuzzer target: the dBASE reader and the lexicon lookups over it.
//
// Input: 4 bytes (little-endian) then the .DBF file and the memo file. The
// low 24 bits of the 4 bytes, modulo the length of the rest plus one, give
// the length of the .DBF part; the top 8 bits choose the options: bit 0 a
// category for the lookups, bits 1-3 the run size and bits 4-6 the piece
// size of the streamed lookup, bit 7 a read error in the stream.
//
// Besides finding crashes, it checks that the streamed "T" and "M" lookups
// answer exactly as the lookups over the whole files, and that the search finds the
// record a plain reference search finds (abort() otherwise).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "bytes/ByteReader.h"
#include "dbase/DbfRecordScanner.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "dbase/MemoStream.h"
#include "dbase/testing/DbaseFixture.h"
#include "lexicon/LexiconLookup.h"
#include "text/AnsiText.h"
#include "text/CodePages.h"

using namespace qrvl;
using dbase::DbaseError;
using dbase::DbfTable;
using qrvl::fuzz::Check;

namespace {

// The search as first written: trimmed copies compared as they stand or
// upper-cased, the fields looked up for every record.
lexicon::SearchResult ReferenceSearch(const DbfTable& table, std::string_view category, std::string_view word,
                                      size_t& record) {
  const std::string w = text::Trim(word);
  const std::string c = text::Trim(category);
  for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) {
    const dbase::DbfField* wordField = table.FindField(lexicon::kWordField);
    if (wordField == nullptr) return lexicon::SearchResult::MissingField;
    const std::string v = text::Trim(table.FieldText(r, *wordField));
    if (!(w == v || text::UpperAnsi(w) == text::UpperAnsi(v))) continue;
    if (!c.empty()) {
      const dbase::DbfField* lexType = table.FindField(lexicon::kCategoryField);
      if (lexType == nullptr) return lexicon::SearchResult::MissingField;
      const std::string list = text::OemToAnsi(text::Trim(table.FieldText(r, *lexType)) + ",");
      if (list.find(c + ",") == std::string::npos) continue;
    }
    record = r;
    return lexicon::SearchResult::Found;
  }
  return lexicon::SearchResult::NotFound;
}

// The streamed "M" lookup gives the whole-file answer, byte for byte, unless a
// read failed (then it finds nothing, or the same answer if it came first).
void CheckStreamedMedia(std::span<const uint8_t> dbf, std::span<const uint8_t> memo, std::string_view category,
                        std::string_view word, uint8_t options, bool found, const lexicon::MediaAnswer& media) {
  static constexpr size_t kRuns[8] = {1, 2, 100, 713, 714, 4096, 65536, 1 << 20};
  static constexpr size_t kPieces[8] = {SIZE_MAX, 1, 7, 32, 33, 512, 713, 4095};
  const bool fail = (options & 0x80) != 0;
  dbase::testing::PieceStream table{
      {dbf.begin(), dbf.end()}, kPieces[(options >> 4) & 7], fail ? dbf.size() / 2 : SIZE_MAX};
  dbase::testing::PositionedPieces memoFile{{memo.begin(), memo.end()}, kPieces[(options >> 1) & 7]};
  if (fail) memoFile.failAt = memo.size() / 2;
  const lexicon::MemoOpener open = [&memoFile](dbase::MemoLayout, dbase::MemoSource& source) {
    source = memoFile.Source();
    return true;
  };
  lexicon::MediaAnswer streamed;
  const bool streamedFound =
      lexicon::LookupMediaFromStream(table.Reader(), open, category, word, streamed, kRuns[(options >> 1) & 7]);
  const bool same = streamedFound == found && streamed.Blob == media.Blob && streamed.BlobType == media.BlobType;
  if (table.failed || memoFile.failed) {
    Check(same || (!streamedFound && streamed.Blob.empty() && streamed.BlobType.empty()));
  } else {
    Check(same);
  }
}

void CheckLookups(std::span<const uint8_t> dbf, std::span<const uint8_t> memo, const DbfTable* table,
                  std::string_view category, std::string_view word, uint8_t options) {
  lexicon::ZEUSScrambler scrambler;
  const std::string reply = lexicon::LookupTextReply(dbf, category, word, scrambler);

  if (table != nullptr) {
    size_t found = 0, expected = 0;
    const auto result = lexicon::FindLexiconEntry(*table, category, word, found);
    Check(result == ReferenceSearch(*table, category, word, expected));
    Check(result != lexicon::SearchResult::Found || found == expected);
  }

  static constexpr size_t kRuns[8] = {1, 2, 100, 713, 714, 4096, 65536, 1 << 20};
  static constexpr size_t kPieces[8] = {SIZE_MAX, 1, 7, 32, 33, 512, 713, 4095};
  const size_t failAt = (options & 0x80) != 0 ? dbf.size() / 2 : SIZE_MAX;
  dbase::testing::PieceStream stream{{dbf.begin(), dbf.end()}, kPieces[(options >> 4) & 7], failAt};
  const dbase::StreamReader reader = stream.Reader();
  lexicon::ZEUSScrambler streamScrambler;
  const std::string streamed =
      lexicon::LookupTextReplyFromStream(reader, category, word, streamScrambler, kRuns[(options >> 1) & 7]);
  if (stream.failed) {
    // A read error gives "*" unless the answer came before it.
    Check(streamed == std::string(lexicon::kReplyRefused) || streamed == reply);
  } else {
    Check(streamed == reply);
    Check(streamScrambler.ZEUSState == scrambler.ZEUSState && streamScrambler.ZEUSCounter == scrambler.ZEUSCounter);
  }

  lexicon::MediaAnswer media;
  const bool mediaFound = lexicon::LookupMedia(dbf, memo, category, word, media);
  if (mediaFound) {
    Check(reply != lexicon::kReplyRefused || table == nullptr || table->FindField(lexicon::kTextFields[0]) == nullptr ||
          table->FindField(lexicon::kTextFields[1]) == nullptr || table->FindField(lexicon::kTextFields[2]) == nullptr);
  }
  CheckStreamedMedia(dbf, memo, category, word, options, mediaFound, media);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t prefix = bytes::ReadLe32(std::span<const uint8_t>(data, 4), 0);
  const uint8_t options = static_cast<uint8_t>(prefix >> 24);
  const std::span<const uint8_t> rest(data + 4, size - 4);
  const size_t split = (prefix & 0xFFFFFF) % (rest.size() + 1);
  // Copies of their own, so that ASan sees every read past either part.
  const std::vector<uint8_t> dbf(rest.data(), rest.data() + split);
  const std::vector<uint8_t> memo(rest.data() + split, rest.data() + rest.size());

  DbfTable table;
  const bool opened = DbfTable::Open(dbf, table) == DbaseError::None;
  dbase::MemoFile memoFile;
  const bool memoOpened = opened && dbase::MemoFile::Open(memo, table.Memo(), memoFile) == DbaseError::None;

  // Every field of every visible record, memos read through the table.
  std::string word =
      "\x7f"
      "absent";
  std::string category;
  if (opened) {
    Check(table.RecordCount() <= table.AnnouncedCount());
    std::vector<uint8_t> memoData;
    for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) {
      Check(!table.IsDeleted(r));
      for (const dbase::DbfField& f : table.Fields()) {
        const std::string_view text = table.FieldText(r, f);
        Check(text.size() == f.Width);
        uint32_t block = 0;
        const DbaseError e = table.MemoBlock(r, f, block);
        Check((e == DbaseError::NotAMemoField) == (f.Type != 'M'));
        if (memoOpened && f.Type == 'M' && dbase::ReadRecordMemo(table, memoFile, r, f, memoData) != DbaseError::None) {
          Check(memoData.empty());  // a failed read gives no part of a memo
        }
      }
    }
    // The word and category of the last visible record, so that lookups find something.
    size_t last = table.RecordCount();
    for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) last = r;
    const dbase::DbfField* wordField = table.FindField(lexicon::kWordField);
    if (last < table.RecordCount() && wordField != nullptr) {
      word = std::string(table.FieldText(last, *wordField));
      const dbase::DbfField* lexType = table.FindField(lexicon::kCategoryField);
      if ((options & 1) != 0 && lexType != nullptr) {
        const std::string list = text::OemToAnsi(text::Trim(table.FieldText(last, *lexType)));
        category = list.substr(0, list.find(','));
      }
    }
  }
  // The memo file opened for every layout, whatever the table says.
  for (dbase::MemoLayout layout :
       {dbase::MemoLayout::DbaseIII, dbase::MemoLayout::DbaseIV, dbase::MemoLayout::FoxPro}) {
    dbase::MemoFile m;
    if (dbase::MemoFile::Open(memo, layout, m) != DbaseError::None) continue;
    std::vector<uint8_t> out;
    for (uint32_t block : {0u, 1u, 2u, static_cast<uint32_t>(memo.size() / std::max<uint32_t>(1, m.BlockSize()))}) {
      if (m.Read(block, out) != DbaseError::None) Check(out.empty());
    }
  }

  const DbfTable* t = opened ? &table : nullptr;
  CheckLookups(dbf, memo, t, category, word, options);
  CheckLookups(dbf, memo, t, "", word, options);
  CheckLookups(dbf, memo, t, category,
               "\x7f"
               "absent",
               options);
  return 0;
}

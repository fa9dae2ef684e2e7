#include "lexicon/LexiconLookup.h"

#include <algorithm>
#include <array>
#include <utility>

#include "dbase/DbfRecordScanner.h"
#include "dbase/MemoFile.h"
#include "dbase/MemoStream.h"
#include "text/AnsiText.h"
#include "text/CodePages.h"

namespace qrvl::lexicon {

namespace {

using dbase::DbaseError;
using dbase::DbfField;
using dbase::DbfTable;

// The stored word matches when, trimmed, it equals the trimmed word as it
// stands or after ANSI upper-casing both. Equal texts are equal upper-cased,
// and upper-casing keeps every byte in its place, so this is the byte-wise
// comparison of the upper-cased word with the stored value from its first
// non-blank byte, and nothing but blanks after it. No copies: this runs for
// every record of the table.
bool WordMatches(std::string_view upperWord, std::string_view stored) {
  size_t b = 0;
  while (b < stored.size() && text::IsBlank(stored[b])) ++b;
  stored.remove_prefix(b);
  if (stored.size() < upperWord.size()) return false;
  for (size_t i = 0; i < upperWord.size(); ++i) {
    if (text::UpperAnsiChar(stored[i]) != upperWord[i]) return false;
  }
  for (size_t i = upperWord.size(); i < stored.size(); ++i) {
    if (!text::IsBlank(stored[i])) return false;
  }
  return true;
}

bool CategoryMatches(const DbfTable& table, size_t record, const DbfField& lexType, const std::string& c) {
  const std::string list = text::OemToAnsi(text::Trim(table.FieldText(record, lexType)) + ",");
  return list.find(c + ",") != std::string::npos;
}

// One answer text: the stored value without trailing blanks, unscrambled in a
// work buffer the size of the key buffer, up to its first zero byte.
std::string UnscrambledText(std::string_view stored, KeyBuffer& key, ZEUSScrambler& scrambler) {
  const std::string value = text::TrimRight(stored);
  std::array<char, kKeyBufferSize> work{};
  std::copy_n(value.begin(), std::min(value.size(), work.size() - 1), work.begin());
  ScrambleField(work, key, scrambler);
  return std::string(work.data());
}

}  // namespace

SearchResult FindLexiconEntry(const DbfTable& table, std::string_view category, std::string_view word, size_t& record) {
  const std::string w = text::UpperAnsi(text::Trim(word));
  const std::string c = text::Trim(category);
  const DbfField* wordField = table.FindField(kWordField);
  const DbfField* lexType = table.FindField(kCategoryField);
  for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) {
    if (wordField == nullptr) return SearchResult::MissingField;
    if (!WordMatches(w, table.FieldText(r, *wordField))) continue;
    if (!c.empty()) {
      if (lexType == nullptr) return SearchResult::MissingField;
      if (!CategoryMatches(table, r, *lexType, c)) continue;
    }
    record = r;
    return SearchResult::Found;
  }
  return SearchResult::NotFound;
}

bool UnscrambleAnswerTexts(const DbfTable& table, size_t record, ZEUSScrambler& scrambler,
                           std::array<std::string, 3>& texts) {
  std::array<const DbfField*, 3> fields{};
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = table.FindField(kTextFields[i]);
  if (std::find(fields.begin(), fields.end(), nullptr) != fields.end()) return false;
  KeyBuffer key = NewKeyBuffer();  // once per lookup: each field's run rewrites it
  for (size_t i = 0; i < fields.size(); ++i)
    texts[i] = UnscrambledText(table.FieldText(record, *fields[i]), key, scrambler);
  return true;
}

bool MakeTextAnswer(const DbfTable& table, size_t record, ZEUSScrambler& scrambler, std::string& reply) {
  const DbfField* blobType = table.FindField(kBlobTypeField);
  std::array<std::string, 3> texts;
  if (blobType == nullptr || !UnscrambleAnswerTexts(table, record, scrambler, texts)) return false;
  std::string lengths;
  for (const std::string& t : texts) lengths += std::to_string(t.size()) + "\t";
  reply = lengths + text::Trim(table.FieldText(record, *blobType)) + "\t" + texts[0] + texts[1] + texts[2];
  return true;
}

std::string LookupTextReply(std::span<const uint8_t> dbf, std::string_view category, std::string_view word,
                            ZEUSScrambler& scrambler) {
  DbfTable table;
  size_t record = 0;
  std::string reply;
  if (DbfTable::Open(dbf, table) != DbaseError::None ||
      FindLexiconEntry(table, category, word, record) != SearchResult::Found ||
      !MakeTextAnswer(table, record, scrambler, reply)) {
    return std::string(kReplyRefused);
  }
  return reply;
}

namespace {

// The streamed search both lookups share: the run of records that holds the
// first match, and its place in the run. Run by run, the search meets the
// records in the order it meets them in the whole table, and a missing field
// shows in the first run with a visible record, as it would in the whole
// table. False: no such entry, a missing field, or the file could not be read.
bool FindInStream(dbase::DbfRecordScanner& scanner, std::string_view category, std::string_view word, DbfTable& run,
                  size_t& record) {
  if (scanner.Open() != DbaseError::None) return false;
  size_t first = 0;
  while (scanner.Next(run, first)) {
    switch (FindLexiconEntry(run, category, word, record)) {
      case SearchResult::NotFound: continue;
      case SearchResult::MissingField: return false;
      case SearchResult::Found: return true;
    }
  }
  return false;
}

}  // namespace

std::string LookupTextReplyFromStream(const dbase::StreamReader& read, std::string_view category, std::string_view word,
                                      ZEUSScrambler& scrambler, size_t runBytes) {
  dbase::DbfRecordScanner scanner(read, runBytes);
  DbfTable run;
  size_t record = 0;
  std::string reply;
  if (!FindInStream(scanner, category, word, run, record) || !MakeTextAnswer(run, record, scrambler, reply)) {
    return std::string(kReplyRefused);
  }
  return reply;
}

namespace {

// The media answer of a found record, the same for both memo readers
// (dbase::MemoFile, dbase::MemoStream): `openMemo` opens the memo file into
// the reader, and is not called when the table lacks a media field. The
// answer is left as it was when anything fails.
template <typename MemoReader, typename OpenMemo>
bool ReadMediaOfRecord(const DbfTable& table, size_t record, const OpenMemo& openMemo, MediaAnswer& answer) {
  const DbfField* blobType = table.FindField(kBlobTypeField);
  const DbfField* blob = table.FindField(kBlobField);
  MemoReader memo;
  if (blobType == nullptr || blob == nullptr || !openMemo(memo)) return false;
  MediaAnswer a;
  if (dbase::ReadRecordMemo(table, memo, record, *blob, a.Blob) != DbaseError::None) return false;
  a.BlobType = text::Trim(table.FieldText(record, *blobType));
  answer = std::move(a);
  return true;
}

}  // namespace

bool LookupMedia(std::span<const uint8_t> dbf, std::span<const uint8_t> memo, std::string_view category,
                 std::string_view word, MediaAnswer& answer) {
  answer = MediaAnswer();
  DbfTable table;
  size_t record = 0;
  if (DbfTable::Open(dbf, table) != DbaseError::None ||
      FindLexiconEntry(table, category, word, record) != SearchResult::Found) {
    return false;
  }
  return ReadMediaOfRecord<dbase::MemoFile>(
      table, record,
      [&](dbase::MemoFile& memoFile) {
        return dbase::MemoFile::Open(memo, table.Memo(), memoFile) == DbaseError::None;
      },
      answer);
}

bool LookupMediaFromStream(const dbase::StreamReader& read, const MemoOpener& openMemo, std::string_view category,
                           std::string_view word, MediaAnswer& answer, size_t runBytes) {
  answer = MediaAnswer();
  dbase::DbfRecordScanner scanner(read, runBytes);
  DbfTable run;
  size_t record = 0;
  if (!FindInStream(scanner, category, word, run, record)) return false;
  return ReadMediaOfRecord<dbase::MemoStream>(
      run, record,
      [&](dbase::MemoStream& memo) {
        // No memo file to ask for: the caller's opener is not called.
        if (run.Memo() == dbase::MemoLayout::None) return false;
        dbase::MemoSource source;
        return openMemo(run.Memo(), source) &&
               dbase::MemoStream::Open(std::move(source), run.Memo(), memo) == DbaseError::None;
      },
      answer);
}

}  // namespace qrvl::lexicon

// The streamed "T" lookup (the starter's way to read Lexicon.DBF, a run of
// records at a time) over tables written by the builder: the same replies as
// the lookup over the whole file, for whole and cut-off tables, whatever the
// run size and however the stream splits its reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "LexiconTableWriter.h"
#include "dbase/DbfRecordScanner.h"
#include "dbase/testing/DbaseFixture.h"
#include "lexicon/LexiconLookup.h"

using namespace qrvl;
using namespace qrvl::lexiconbuilder;

namespace {

constexpr size_t kHeaderLength = 32 + 32 * 7 + 1;
constexpr size_t kRecordLength = 1 + 50 + 254 + 254 + 100 + 40 + 4 + 10;

// Words from a small set, so that many repeat with other categories.
LexiconEntry MakeEntry(size_t i) {
  static const char* const kWords[] = {"huis", "Huis", "boom", "\xe9\xe9n", "straat", "weg", "koffie", "HUIS"};
  static const char* const kCategories[] = {"", "A", "A,B", "B,C", "\x82t\x82", "X,A", "Z"};
  LexiconEntry e;
  e.Line = i + 1;
  e.Word = std::string(kWords[i % 8]) + (i % 5 == 0 ? "" : std::to_string(i % 11));
  e.Categories = kCategories[i % 7];
  e.BlobType = i % 3 == 0 ? "mp3" : "";
  if (i % 4 == 0) e.Blob = {static_cast<uint8_t>(i), 1, 2, 3};
  for (int k = 0; k < 3; ++k) e.Texts[k] = "text " + std::to_string(i) + "/" + std::to_string(k) + " " + e.Word;
  // A text whose scrambled form ends with a blank cannot be stored; change its end.
  for (char extra = 'a';; ++extra) {
    if (WriteLexiconTable({e}, MemoFormat::DbaseIV, {}).Ok()) break;
    for (std::string& t : e.Texts) t += extra;
  }
  return e;
}

TableFiles BuilderTable(size_t count, MemoFormat format) {
  std::vector<LexiconEntry> entries;
  for (size_t i = 0; i < count; ++i) entries.push_back(MakeEntry(i));
  qrvl::tools::Outcome<TableFiles> files = WriteLexiconTable(entries, format, {2025, 6, 30});
  EXPECT_TRUE(files) << files.Message();
  return files ? std::move(files).Value() : TableFiles{};
}

std::string Streamed(std::span<const uint8_t> bytes, const std::string& category, const std::string& word,
                     size_t runBytes, size_t piece) {
  dbase::testing::PieceStream stream{{bytes.begin(), bytes.end()}, piece};
  lexicon::ZEUSScrambler s;
  return lexicon::LookupTextReplyFromStream(stream.Reader(), category, word, s, runBytes);
}

std::string InMemory(std::span<const uint8_t> bytes, const std::string& category, const std::string& word) {
  lexicon::ZEUSScrambler s;
  return lexicon::LookupTextReply(bytes, category, word, s);
}

struct Lookup {
  std::string category, word;
};

std::vector<Lookup> Lookups() {
  std::vector<Lookup> l;
  for (const char* word :
       {"huis", " HUIS ", "boom3", "\xc9\xc9N", "\xe9\xe9n7", "koffie", "weg10", "straat4", "onbekend", "huis99", ""}) {
    for (const char* category : {"", "A", "B", "C", "Z", "\xe9t\xe9", "X,A", "nee"}) l.push_back({category, word});
  }
  return l;
}

}  // namespace

TEST(StreamedLookup, BuilderTablesAnswerAsInMemory) {
  for (MemoFormat format : {MemoFormat::DbaseIII, MemoFormat::DbaseIV}) {
    const TableFiles files = BuilderTable(240, format);
    size_t answered = 0;
    for (const Lookup& l : Lookups()) {
      const std::string expected = InMemory(files.Dbf, l.category, l.word);
      answered += expected != "*";
      // Runs of one record, of a few records with a part of one more, the
      // starter's size, and the whole table; reads that split records.
      for (size_t run : {kRecordLength, 3 * kRecordLength + 100, dbase::kDefaultRunBytes, size_t{1} << 20}) {
        for (size_t piece : {size_t{333}, kRecordLength + 1, SIZE_MAX}) {
          EXPECT_EQ(Streamed(files.Dbf, l.category, l.word, run, piece), expected)
              << "'" << l.category << "' '" << l.word << "' " << run << " " << piece;
        }
      }
    }
    EXPECT_GT(answered, 20u);  // the lookups find things, not only "*"
  }
}

TEST(StreamedLookup, CutOffBuilderTablesAnswerAsInMemory) {
  const TableFiles files = BuilderTable(40, MemoFormat::DbaseIII);
  // Cuts in the header, at record boundaries and inside records.
  std::vector<size_t> cuts = {0, 1, 31, 32, 100, kHeaderLength - 1, kHeaderLength};
  for (size_t r = 0; r <= 40; r += 3) {
    for (size_t inside : {size_t{0}, size_t{1}, size_t{51}, kRecordLength - 1}) {
      cuts.push_back(kHeaderLength + r * kRecordLength + inside);
    }
  }
  for (size_t cut : cuts) {
    const std::span<const uint8_t> prefix(files.Dbf.data(), std::min(cut, files.Dbf.size()));
    for (const Lookup& l : Lookups()) {
      const std::string expected = InMemory(prefix, l.category, l.word);
      for (size_t run : {2 * kRecordLength, dbase::kDefaultRunBytes}) {
        EXPECT_EQ(Streamed(prefix, l.category, l.word, run, 1000), expected)
            << cut << " '" << l.category << "' '" << l.word << "'";
      }
    }
  }
}

namespace {

struct MediaResult {
  bool found = false;
  lexicon::MediaAnswer answer;
  size_t memoOpens = 0;
};

MediaResult StreamedMedia(const TableFiles& files, const Lookup& l, size_t run, size_t piece, bool memoThere = true) {
  dbase::testing::PieceStream table{{files.Dbf.begin(), files.Dbf.end()}, piece};
  dbase::testing::PositionedPieces memo{files.Memo, piece};
  MediaResult r;
  const lexicon::MemoOpener open = [&](dbase::MemoLayout, dbase::MemoSource& source) {
    ++r.memoOpens;
    if (!memoThere) return false;
    source = memo.Source();
    return true;
  };
  r.answer.BlobType = "left over";  // shows that a lookup clears the answer
  r.found = lexicon::LookupMediaFromStream(table.Reader(), open, l.category, l.word, r.answer, run);
  return r;
}

}  // namespace

// The streamed "M" lookup: the same media bytes and type as the lookup over
// both whole files, the memo file opened only for a record found.
TEST(StreamedLookup, BuilderTablesAnswerMediaAsInMemory) {
  for (MemoFormat format : {MemoFormat::DbaseIII, MemoFormat::DbaseIV}) {
    const TableFiles files = BuilderTable(240, format);
    size_t withMedia = 0;
    for (const Lookup& l : Lookups()) {
      lexicon::MediaAnswer expected;
      const bool found = lexicon::LookupMedia(files.Dbf, files.Memo, l.category, l.word, expected);
      withMedia += found && !expected.Blob.empty();
      for (size_t run : {kRecordLength, dbase::kDefaultRunBytes}) {
        for (size_t piece : {size_t{333}, SIZE_MAX}) {
          const MediaResult got = StreamedMedia(files, l, run, piece);
          const std::string where = "'" + l.category + "' '" + l.word + "' " + std::to_string(run);
          EXPECT_EQ(got.found, found) << where;
          EXPECT_EQ(got.answer.Blob, expected.Blob) << where;
          EXPECT_EQ(got.answer.BlobType, expected.BlobType) << where;
          EXPECT_EQ(got.memoOpens, found ? 1u : 0u) << where;
        }
      }
      if (found) {
        const MediaResult noMemo = StreamedMedia(files, l, dbase::kDefaultRunBytes, SIZE_MAX, false);
        EXPECT_FALSE(noMemo.found) << "a memo file that cannot be opened answers nothing";
        EXPECT_TRUE(noMemo.answer.Blob.empty() && noMemo.answer.BlobType.empty());
      }
    }
    EXPECT_GT(withMedia, 5u);  // the lookups find media, not only "*"
  }
}

// Lexicon tables written by another program, Debian's python3-dbf, read by
// our reader and answered by our lookups: dBASE III with a .DBT memo file and
// FoxPro with a .FPT one, with deleted records, blank padding and memos that
// span several blocks. Linux only: it runs /usr/bin/python3.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "lexicon/LexiconLookup.h"
#include "lexicon/ZeusEncrypt.h"
#include "text/Hex.h"

using namespace qrvl;
using namespace qrvl::lexicon;
namespace fs = std::filesystem;

namespace {

// One table row for the writer: the word, three texts that are scrambled before writing, the
// category list, the media type and data, and whether the row is marked deleted.
struct Entry {
  std::string word;
  std::string texts[3];
  std::string categories;
  std::string blobType;
  std::string blob;
  bool deleted = false;
};

// The writer gets every value in hex, so any byte reaches the table as it is.
const char kWriter[] = R"PY(
import dbf, sys
path, kind, rows = sys.argv[1], sys.argv[2], sys.argv[3:]
t = dbf.Table(path, 'veld1 C(50); veld2 C(254); veld3 C(254); veld4 C(100); lextype C(20); blobtype C(4); blob M',
              dbf_type=kind, codepage='cp1252')
t.open(dbf.READ_WRITE)
for row in rows:
    v = [bytes.fromhex(x).decode('cp1252') for x in row.split(':')]
    t.append(tuple(v[:7]))
    if v[7] == '1':
        dbf.delete(t[-1])
t.close()
)PY";

// Lowercase hex of each byte, so the Python writer gets any byte, including quotes and high cp1252
// bytes, safely through the shell command line.
std::string Hex(const std::string& s) { return text::HexBytes(s, text::HexCase::Lower); }

// Scrambles a copy, leaving the Entry as it is, using the key and scrambler that Write creates for
// this entry.
std::string Scrambled(const Entry& e, int field, KeyBuffer& key, ZEUSScrambler& s) {
  std::string t = e.texts[field];
  ScrambleField(std::span<char>(t.data(), t.size()), key, s);
  return t;
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Parameterised by the python3-dbf table type, "db3" or "fp". The pid and the type in the folder
// name keep separate runs from sharing files.
class PythonDbf : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qrvl-pydbf-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the table with python3-dbf; the memo file's path comes back.
  void Write(const std::vector<Entry>& entries) {
    const fs::path script = dir_ / "write.py";
    // The script goes to disk. Each entry becomes one argument: colon-separated hex fields in
    // column order, with the deleted flag last.
    std::ofstream(script) << kWriter;
    std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + (dir_ / "lexicon.dbf").string() + "' " + GetParam();
    for (const Entry& e : entries) {
      // A new key and scrambler for each entry; the same pair is used for all three of its texts.
      KeyBuffer key = NewKeyBuffer();
      ZEUSScrambler s;
      const std::string t2 = Scrambled(e, 0, key, s), t3 = Scrambled(e, 1, key, s), t4 = Scrambled(e, 2, key, s);
      command += " " + Hex(e.word) + ":" + Hex(t2) + ":" + Hex(t3) + ":" + Hex(t4) + ":" + Hex(e.categories) + ":" +
                 Hex(e.blobType) + ":" + Hex(e.blob) + ":" + Hex(e.deleted ? "1" : "0");
    }
    // A non-zero exit status fails the test. The message shows only the start of the command,
    // which the hex rows can make very long.
    ASSERT_EQ(std::system((command + " 2>&1").c_str()), 0) << command.substr(0, 300);
    dbf_ = ReadBytes(dir_ / "lexicon.dbf");
    // Loads whichever memo file the table type produced: .dbt for dBASE III, .fpt for FoxPro.
    for (const char* ext : {"lexicon.dbt", "lexicon.fpt"})
      if (fs::exists(dir_ / ext)) memo_ = ReadBytes(dir_ / ext);
  }

  fs::path dir_;
  std::vector<uint8_t> dbf_, memo_;
};

// A media text longer than one memo block.
std::string LongMedia() {
  // 1500 bytes plus "end" is more than one block, so a reader that stopped after one block would
  // lose the trailing "end".
  std::string media(1500, 'h');
  media.append("end");
  return media;
}

const std::vector<Entry>& Entries() {
  // The first row is deleted and shares its word with a later live row. The third holds cp1252
  // bytes in its word and texts. The last row is empty.
  static const std::vector<Entry> entries = {
      {"boom", {"deleted tree", "", ""}, "A", "mp3", "gone", true},
      {"huis", {"het huis", "the house", "la maison"}, "A,B", "mp3", LongMedia()},
      {"\xe9\xe9n", {"\xe9\xe9n", "one", "\"1\""}, "NUM", "", ""},
      {"boom", {"de boom", "the tree", ""}, "N", "jpg", "tree picture"},
      {"leeg", {"", "", ""}, "", "", ""},
  };
  return entries;
}

}  // namespace

// Reads the raw bytes with our reader. It compares each visible record with Entries from index 1,
// because record 0 is deleted and FirstVisible/NextVisible skip it.
TEST_P(PythonDbf, OurReaderSeesTheTableAsWritten) {
  Write(Entries());
  dbase::DbfTable table;
  ASSERT_EQ(dbase::DbfTable::Open(dbf_, table), dbase::DbaseError::None);
  ASSERT_NE(table.Memo(), dbase::MemoLayout::None);
  dbase::MemoFile memo;
  ASSERT_EQ(dbase::MemoFile::Open(memo_, table.Memo(), memo), dbase::DbaseError::None);
  ASSERT_EQ(table.RecordCount(), Entries().size());
  EXPECT_TRUE(table.IsDeleted(0));
  // "VELD1" and "Blob" find the lowercase columns, so field names match regardless of case.
  const dbase::DbfField* word = table.FindField("VELD1");
  const dbase::DbfField* blob = table.FindField("Blob");
  ASSERT_TRUE(word && blob);
  size_t i = 1;
  for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r), ++i) {
    const Entry& e = Entries()[i];
    const std::string_view stored = table.FieldText(r, *word);
    EXPECT_EQ(stored.size(), 50u);  // padded with blanks to the width
    EXPECT_EQ(std::string(stored.substr(0, e.word.size())), e.word);
    EXPECT_EQ(stored.find_first_not_of(' ', e.word.size()), std::string_view::npos);
    std::vector<uint8_t> data;
    ASSERT_EQ(dbase::ReadRecordMemo(table, memo, r, *blob, data), dbase::DbaseError::None) << r;
    EXPECT_EQ(std::string(data.begin(), data.end()), e.blob) << r;
  }
  // Exactly the four live rows were visited.
  EXPECT_EQ(i, Entries().size());
}

// Each case passes a category and a word to LookupTextReply. The word is matched after trimming
// and regardless of case, " " accepts any category, and "B" is found in "A,B". "A" misses, because
// the only live "boom" row has category "N". A reply holds the three text lengths, the media type
// and the unscrambled texts joined; for huis that is 8, 9, 9 for "het huis", "the house", "la
// maison".
TEST_P(PythonDbf, LookupsAnswerFromTheTable) {
  Write(Entries());
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{" ", "huis"}, "8\t9\t9\tmp3\thet huisthe housela maison"},
      {{"B", " HUIS "}, "8\t9\t9\tmp3\thet huisthe housela maison"},
      {{" ", "boom"}, "7\t8\t0\tjpg\tde boomthe tree"},  // the deleted record is invisible
      {{"A", "boom"}, "*"},
      {{"NUM", "\xc9\xc9N"}, "3\t3\t3\t\t\xe9\xe9none\"1\""},
      {{" ", "leeg"}, "0\t0\t0\t\t"},
      {{" ", "absent"}, "*"},
  };
  for (const auto& [request, reply] : cases) {
    // A new scrambler for each lookup.
    ZEUSScrambler scrambler;
    EXPECT_EQ(LookupTextReply(dbf_, request.first, request.second, scrambler), reply) << request.second;
  }
  MediaAnswer media;
  // With an empty category, the long memo must come back whole along with its type.
  ASSERT_TRUE(LookupMedia(dbf_, memo_, "", "huis", media));
  EXPECT_EQ(std::string(media.Blob.begin(), media.Blob.end()), LongMedia());
  EXPECT_EQ(media.BlobType, "mp3");
}

// Runs every test once for the dBASE III layout and once for the FoxPro layout.
INSTANTIATE_TEST_SUITE_P(Layouts, PythonDbf, ::testing::Values("db3", "fp"));

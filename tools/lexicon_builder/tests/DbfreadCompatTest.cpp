// The builder's tables read with another dBASE reader, Debian's python3-dbfread:
// every record and field must come out as this project's reader sees it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "LexiconTableWriter.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "text/Hex.h"

using namespace qrvl::lexiconbuilder;
using namespace qrvl;

namespace {

// Prints the field names, then per record every value as hex of its bytes
// ("=" for an empty value, "-" for no memo).
const char kScript[] =
    "import sys, dbfread\n"
    "t = dbfread.DBF(sys.argv[1], encoding=\"latin-1\")\n"
    "print(\" \".join(f.name for f in t.fields))\n"
    "for r in t:\n"
    "    print(\" \".join(\"-\" if v is None else (v.encode(\"latin-1\").hex() or \"=\") for v in r.values()))\n";

// Returns "=" for empty input, as the script's `or "="` does, so an empty field prints the same
// token from both readers. Any other input becomes lowercase hex, as Python's bytes.hex() gives.
std::string Hex(std::string_view bytes) { return bytes.empty() ? "=" : text::HexBytes(bytes, text::HexCase::Lower); }

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Reports failure if the open, the full write or the close fails, so a short write is not hidden
  // by a close that succeeds.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool RunDbfread(const std::string& dbf, std::string& output) {
  // Wraps the script and the path in single quotes for the shell, so neither may contain one.
  // stderr is merged into the output so that a Python error appears in the assertion message. The
  // run succeeds only on exit status zero.
  const std::string command = "/usr/bin/python3 -c '" + std::string(kScript) + "' '" + dbf + "' 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  return pclose(p) == 0;
}

// The same listing from this project's reader.
std::string OwnListing(const TableFiles& files) {
  dbase::DbfTable table;
  dbase::MemoFile memo;
  // These are EXPECTs, not ASSERTs, so a failure still produces a listing, which then differs from
  // dbfread's.
  EXPECT_EQ(dbase::DbfTable::Open(files.Dbf, table), dbase::DbaseError::None);
  EXPECT_EQ(dbase::MemoFile::Open(files.Memo, table.Memo(), memo), dbase::DbaseError::None);
  std::ostringstream out;
  for (size_t i = 0; i < table.Fields().size(); ++i) out << (i ? " " : "") << table.Fields()[i].Name;
  out << "\n";
  // Walks the records in the order FirstVisible and NextVisible give, so the count and order must
  // agree with what dbfread iterates.
  for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) {
    for (size_t i = 0; i < table.Fields().size(); ++i) {
      const dbase::DbfField& f = table.Fields()[i];
      out << (i ? " " : "");
      // A memo block of zero means no memo and prints "-", matching dbfread's None. Otherwise the
      // memo's bytes print as hex.
      if (f.Type == 'M') {
        uint32_t block = 0;
        std::vector<uint8_t> data;
        EXPECT_EQ(table.MemoBlock(r, f, block), dbase::DbaseError::None);
        EXPECT_EQ(dbase::ReadRecordMemo(table, memo, r, f, data), dbase::DbaseError::None);
        out << (block == 0 ? "-" : Hex(std::string(data.begin(), data.end())));
      } else {
        // Character fields are padded to their width; trailing blanks and zero bytes are dropped
        // before printing, so "huis" in the 50-wide field prints as its four bytes.
        std::string_view v = table.FieldText(r, f);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
        out << Hex(v);
      }
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace

TEST(DbfreadCompat, BuiltTablesReadTheSameWithDbfread) {
  std::vector<uint8_t> media;
  // 2000 bytes cycling through 0 to 249, with 0x1A moved to 0x1B, because a dBASE III memo ends at
  // that byte.
  for (int i = 0; i < 2000; ++i) media.push_back(static_cast<uint8_t>(i % 250 == 0x1A ? 0x1B : i % 250));
  // One entry with texts and media; one with bytes outside ASCII (ANSI word, OEM categories) and
  // no media; one with empty texts and a three-byte memo.
  const std::vector<LexiconEntry> entries = {
      {2, "huis", {"the house", "het huis", "la maison"}, "A,B", "mp3", media},
      {3, "\xe9\xe9n", {"  one", "caf\xe9", ""}, "\x82t\x82", "", {}},
      {4, "leeg", {"", "", ""}, "", "", {'t', 'x', 't'}},
  };
  const qrvl::tools::Outcome<TableFiles> written =
      WriteLexiconTable(entries, MemoFormat::DbaseIII, TableDate{2025, 1, 2});
  ASSERT_TRUE(written) << written.Message();
  const TableFiles& files = *written;

  // mkdtemp fills in the six X's in place. Both files share a base name so that dbfread finds the
  // .DBT next to the .DBF.
  char folderTemplate[] = "/tmp/lexicon_dbfread_XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  ASSERT_TRUE(WriteFile(folder + "/Lexicon.DBF", files.Dbf));
  ASSERT_TRUE(WriteFile(folder + "/Lexicon.DBT", files.Memo));
  std::string listing;
  const bool ran = RunDbfread(folder + "/Lexicon.DBF", listing);
  // The files are removed before the result is asserted, so a failed run leaves nothing behind in
  // /tmp.
  unlink((folder + "/Lexicon.DBF").c_str());
  unlink((folder + "/Lexicon.DBT").c_str());
  rmdir(folder.c_str());
  ASSERT_TRUE(ran) << listing;

  // Whole listings must match. The checks that follow pin down exact bytes, so the two readers
  // cannot agree on wrong values.
  EXPECT_EQ(listing, OwnListing(files));
  std::istringstream lines(listing);
  std::string header;
  std::string first;
  std::string second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(header, "veld1 veld2 veld3 veld4 LEXTYPE blobtype blob");
  // The word and categories as stored (ANSI, OEM), the media byte for byte.
  EXPECT_EQ(first.substr(0, first.find(' ')), Hex("huis"));
  // The last column of the first record is the memo: all 2000 media bytes, unchanged.
  EXPECT_EQ(first.substr(first.rfind(' ') + 1), Hex(std::string(media.begin(), media.end())));
  EXPECT_EQ(second.substr(0, second.find(' ')), Hex("\xe9\xe9n"));
  // The categories are an inner column, so they are looked for with a blank on each side.
  EXPECT_NE(second.find(" " + Hex("\x82t\x82") + " "), std::string::npos);
  // The second entry has no media, so its memo column is "-".
  EXPECT_EQ(second.substr(second.rfind(' ') + 1), "-");
}

// lexicon_builder: writes a course's lexicon table from a CSV file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "Csv.h"
#include "LexiconInput.h"
#include "LexiconTableWriter.h"

using namespace qrvl::lexiconbuilder;

namespace {

enum ExitCode { kOk = 0, kRefused = 1, kUsage = 2, kFileError = 3 };

const char kHelp[] =
    "Usage: lexicon_builder [--dbase4] INPUT.csv OUTPUT-FOLDER\n"
    "\n"
    "Writes the lexicon table Lexicon.DBF and its memo file Lexicon.DBT into\n"
    "OUTPUT-FOLDER (which must exist), replacing files of those names.\n"
    "\n"
    "INPUT.csv is UTF-8, one entry per record, seven columns:\n"
    "  word, text1, text2, text3, categories, media, mediatype\n"
    "  - word: what the player asks for (at most 50 bytes in code page 1252)\n"
    "  - text1..text3: the three answer texts (254, 254 and 100 bytes), stored scrambled\n"
    "  - categories: codes separated by commas, e.g. A,B (40 bytes in code page 850)\n"
    "  - media: a file whose bytes become the entry's media; empty for none;\n"
    "    a relative path is taken from the folder of INPUT.csv\n"
    "  - mediatype: the media file's extension in the player's temporary folder (4 bytes)\n"
    "A first record that reads word,text1,text2,text3,categories,media,mediatype is a\n"
    "header and skipped. Fields may be quoted (\"...\", with \"\" for a quote).\n"
    "\n"
    "The table is dBASE III with memo. dBASE III memos end at the byte 0x1A, so a\n"
    "media file holding it is refused; --dbase4 writes a dBASE IV table instead,\n"
    "whose memos carry their length and hold any bytes.\n"
    "\n"
    "Exit codes: 0 written; 1 the input was refused (nothing written);\n"
    "2 wrong command line; 3 a file could not be read or written.\n";

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && written;
}

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

bool IsAbsolute(const std::string& path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return true;
#endif
  return false;
}

std::string FolderOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(0, i);
  }
  return std::string();
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}

TableDate Today() {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return TableDate{};
  return TableDate{t->tm_year + 1900, t->tm_mon + 1, t->tm_mday};
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "lexicon_builder: %s\n", message.c_str());
  return code;
}

int Build(const std::string& input, const std::string& output, MemoFormat format) {
  std::vector<uint8_t> csv;
  if (!qrvl::tools::ReadWholeFile(input, csv)) return Fail(kFileError, "cannot read " + input);
  std::vector<CsvRecord> records;
  std::vector<LexiconRow> rows;
  std::string error;
  if (!ParseCsv(std::string(csv.begin(), csv.end()), records, error) || !RowsFromCsv(records, rows, error)) {
    return Fail(kRefused, input + ": " + error);
  }
  std::vector<LexiconEntry> entries;
  for (const LexiconRow& row : rows) {
    std::vector<uint8_t> media;
    if (!row.MediaPath.empty()) {
      const std::string path = IsAbsolute(row.MediaPath) ? row.MediaPath : InFolder(FolderOf(input), row.MediaPath);
      if (!qrvl::tools::ReadWholeFile(path, media)) {
        return Fail(kFileError, input + ": line " + std::to_string(row.Line) + ": cannot read " + path);
      }
    }
    LexiconEntry entry;
    if (!MakeEntry(row, std::move(media), entry, error)) return Fail(kRefused, input + ": " + error);
    entries.push_back(std::move(entry));
  }
  TableFiles files;
  if (!WriteLexiconTable(entries, format, Today(), files, error)) return Fail(kRefused, input + ": " + error);
  const std::string dbf = InFolder(output, "Lexicon.DBF");
  const std::string dbt = InFolder(output, "Lexicon.DBT");
  if (!WriteFile(dbf, files.Dbf)) return Fail(kFileError, "cannot write " + dbf);
  if (!WriteFile(dbt, files.Memo)) return Fail(kFileError, "cannot write " + dbt);
  std::printf("lexicon_builder: %s and %s written, records: %lu\n", dbf.c_str(), dbt.c_str(),
              static_cast<unsigned long>(entries.size()));
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  MemoFormat format = MemoFormat::DbaseIII;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return kOk;
    }
    if (arg == "--dbase4") {
      format = MemoFormat::DbaseIV;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail(kUsage, "unknown option " + arg + " (see --help)");
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) {
    return Fail(kUsage, "an input file and an output folder are needed (see --help)");
  }
  return Build(paths[0], paths[1], format);
}

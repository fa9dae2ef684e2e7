// lexicon_builder: writes a course's lexicon table from a CSV file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Csv.h"
#include "LexiconInput.h"
#include "LexiconTableWriter.h"
#include "ToolCommandLine.h"
#include "ToolFiles.h"

using namespace qrvl::lexiconbuilder;
namespace tools = qrvl::tools;

namespace {

// 2, a wrong command line, is every tool's (tools::kExitUsage).
enum ExitCode { kOk = 0, kRefused = 1, kFileError = 3 };

// Everything is held in memory while the table is built, so what is read has
// bounds: a word's sound or picture is far below the first, and the disc
// validator reads memo files up to the second.
constexpr uint64_t kLargestInput = uint64_t{256} << 20;
constexpr uint64_t kLargestMedia = uint64_t{32} << 20;
constexpr uint64_t kLargestMemo = uint64_t{1} << 30;

const char kHelp[] =
    "Usage: lexicon_builder [--dbase4] INPUT.csv OUTPUT-FOLDER\n"
    "\n"
    "Writes the lexicon table Lexicon.DBF and its memo file Lexicon.DBT into\n"
    "OUTPUT-FOLDER (which must exist), replacing files of those names. Both are\n"
    "written whole under temporary names first; the old pair is replaced only\n"
    "when both are complete, so a failed build leaves it as it was.\n"
    "\n"
    "INPUT.csv is UTF-8, one entry per record, seven columns:\n"
    "  word, text1, text2, text3, categories, media, mediatype\n"
    "  - word: what the player asks for (at most 50 bytes in code page 1252)\n"
    "  - text1..text3: the three answer texts (254, 254 and 100 bytes), stored scrambled\n"
    "  - categories: codes separated by commas, e.g. A,B (40 bytes in code page 850)\n"
    "  - media: a file whose bytes become the entry's media; empty for none;\n"
    "    a relative path is taken from the folder of INPUT.csv\n"
    "  - mediatype: the media file's extension in the player's temporary folder (4 bytes)\n"
    "No field may hold a control character (a tab, a line break, ...): requests\n"
    "and replies are split at tabs, and the player shows the texts as they are.\n"
    "Media files are regular files of at most 32 MiB, 1 GiB in all.\n"
    "A first record that reads word,text1,text2,text3,categories,media,mediatype is a\n"
    "header and skipped. Fields may be quoted (\"...\", with \"\" for a quote).\n"
    "\n"
    "The table is dBASE III with memo. dBASE III memos end at the byte 0x1A, so a\n"
    "media file holding it is refused; --dbase4 writes a dBASE IV table instead,\n"
    "whose memos carry their length and hold any bytes.\n"
    "\n"
    "Exit codes: 0 written; 1 the input was refused (nothing written);\n"
    "2 wrong command line; 3 a file could not be read or written.\n";

constexpr tools::Tool kTool{"lexicon_builder", kHelp};

bool IsAbsolute(const std::string& path) {
  if (!path.empty() && tools::IsPathSeparator(path[0])) return true;
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return true;
#endif
  return false;
}

std::string FolderOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (tools::IsPathSeparator(path[i - 1])) return path.substr(0, i);
  }
  return std::string();
}

TableDate Today() {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return TableDate{};
  return TableDate{t->tm_year + 1900, t->tm_mon + 1, t->tm_mday};
}

struct Options {
  MemoFormat Format = MemoFormat::DbaseIII;
  std::vector<std::string> Paths;  // the input file and the output folder
};

// The rows of the input's CSV text, or why there are none.
tools::Outcome<std::vector<LexiconRow>> RowsOf(const std::vector<uint8_t>& csv) {
  const tools::Outcome<std::vector<CsvRecord>> records = ParseCsv(std::string(csv.begin(), csv.end()));
  if (!records) return records.Failure();
  return RowsFromCsv(*records);
}

int Build(const Options& options) {
  const std::string& input = options.Paths[0];
  const std::string& output = options.Paths[1];
  // Input is read from regular files only, up to a limit: a device or a pipe is never read.
  const tools::Outcome<std::vector<uint8_t>> csv = tools::ReadInputFile(input, kLargestInput);
  if (!csv) return kTool.Fail(kFileError, csv.Message());
  const tools::Outcome<std::vector<LexiconRow>> rows = RowsOf(*csv);
  if (!rows) return kTool.Fail(kRefused, input + ": " + rows.Message());
  std::vector<LexiconEntry> entries;
  uint64_t mediaBytes = 0;
  for (const LexiconRow& row : *rows) {
    std::vector<uint8_t> media;
    if (!row.MediaPath.empty()) {
      const std::string path =
          IsAbsolute(row.MediaPath) ? row.MediaPath : tools::InFolder(FolderOf(input), row.MediaPath);
      const std::string where = input + ": line " + std::to_string(row.Line) + ": ";
      tools::Outcome<std::vector<uint8_t>> read = tools::ReadInputFile(path, kLargestMedia);
      if (!read) return kTool.Fail(kFileError, where + read.Message());
      media = std::move(read).Value();
      if ((mediaBytes += media.size()) > kLargestMemo) {
        return kTool.Fail(kRefused, where + "the media files come to more than " + std::to_string(kLargestMemo) +
                                        " bytes, more than the memo file may hold");
      }
    }
    tools::Outcome<LexiconEntry> entry = MakeEntry(row, std::move(media));
    if (!entry) return kTool.Fail(kRefused, input + ": " + entry.Message());
    entries.push_back(std::move(entry).Value());
  }
  const tools::Outcome<TableFiles> files = WriteLexiconTable(entries, options.Format, Today());
  if (!files) return kTool.Fail(kRefused, input + ": " + files.Message());
  if (entries.empty()) {
    std::fprintf(stderr,
                 "lexicon_builder: warning: %s holds no entries (it is empty, or holds a header only): the table "
                 "is written without records, and every lookup will answer \"*\"\n",
                 input.c_str());
  }
  const std::string dbf = tools::InFolder(output, "Lexicon.DBF");
  const std::string dbt = tools::InFolder(output, "Lexicon.DBT");
  // The table and its memo file only make sense together: both are written
  // whole before either replaces the old one, and a failure keeps the old pair.
  if (const tools::Outcome<> written = tools::ReplaceFilesTogether({{dbf, files->Dbf}, {dbt, files->Memo}}); !written) {
    return kTool.Fail(
        kFileError, "cannot write the table: " + written.Message() + "; " + dbf + " and " + dbt + " are as they were");
  }
  std::printf("lexicon_builder: %s and %s written, records: %lu\n", dbf.c_str(), dbt.c_str(),
              static_cast<unsigned long>(entries.size()));
  return kOk;
}

// Done, or what is wrong with the command line.
tools::Outcome<> ParseOptions(tools::Arguments& args, Options& options) {
  while (args.Next()) {
    if (args.Is("--dbase4")) {
      options.Format = MemoFormat::DbaseIV;
    } else if (args.IsOption()) {
      return args.Unknown();
    } else {
      options.Paths.push_back(args.Current());
    }
  }
  if (options.Paths.size() != 2) return tools::Fail("an input file and an output folder are needed");
  return tools::Done();
}

}  // namespace

int main(int argc, char** argv) { return kTool.Main(argc, argv, ParseOptions, Build); }

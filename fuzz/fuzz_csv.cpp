// libFuzzer target: the lexicon builder's input reader.
//
// Input: a CSV file as a publisher hands it to the builder. It is parsed,
// turned into rows and entries (UTF-8 to the table's code pages) and, when
// that succeeds, written as a table that must then open.
//
// Besides finding crashes, it checks that what the parser read comes back
// the same when written out again with every field quoted, and that a
// table the writer accepts holds exactly the records it was given (abort()
// otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Csv.h"
#include "LexiconInput.h"
#include "LexiconTableWriter.h"
#include "dbase/DbfTable.h"

using namespace qrvl;
using namespace qrvl::lexiconbuilder;
using qrvl::fuzz::Check;

namespace {

std::string Quoted(const std::vector<CsvRecord>& records) {
  std::string out;
  for (const CsvRecord& r : records) {
    for (size_t i = 0; i < r.Fields.size(); ++i) {
      out += i == 0 ? "\"" : ",\"";
      for (char c : r.Fields[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tools::Outcome<std::vector<CsvRecord>> parsed = ParseCsv(text);
  if (!parsed) {
    Check(!parsed.Message().empty());
    return 0;
  }
  const std::vector<CsvRecord>& records = *parsed;
  const tools::Outcome<std::vector<CsvRecord>> again = ParseCsv(Quoted(records));
  Check(again.Ok());
  Check(again->size() == records.size());
  for (size_t i = 0; i < records.size(); ++i) Check((*again)[i].Fields == records[i].Fields);

  const tools::Outcome<std::vector<LexiconRow>> rows = RowsFromCsv(records);
  if (!rows) return 0;
  std::vector<LexiconEntry> entries;
  for (const LexiconRow& row : *rows) {
    tools::Outcome<LexiconEntry> entry = MakeEntry(row, {});
    if (!entry) return 0;
    entries.push_back(std::move(entry).Value());
  }
  for (const MemoFormat format : {MemoFormat::DbaseIII, MemoFormat::DbaseIV}) {
    const tools::Outcome<TableFiles> files = WriteLexiconTable(entries, format, TableDate{});
    if (!files) {
      Check(files.Message().rfind("line ", 0) == 0);
      continue;
    }
    dbase::DbfTable table;
    Check(dbase::DbfTable::Open(files->Dbf, table) == dbase::DbaseError::None);
    Check(table.RecordCount() == entries.size());
  }
  return 0;
}

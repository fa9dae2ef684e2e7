/*
 * Turns parsed CSV records into rows of seven UTF-8 columns, then turns each row into a table
 * entry. RowsFromCsv must run first: it checks the column count and drops a header. MakeEntry then
 * converts each text field from UTF-8 to code page 1252 through Utf8ToAnsi and converts the
 * categories further to 850. Every failure message starts with the input line, so the faulty
 * record can be found.
 */
#include "LexiconInput.h"

#include "text/AnsiText.h"
#include "text/CodePages.h"
#include "text/Hex.h"
#include "text/Utf8.h"

namespace qrvl::lexiconbuilder {

namespace {

// Listed in column order, because IsHeader compares the fields position by position.
const char* const kColumnNames[kColumnCount] = {"word", "text1", "text2", "text3", "categories", "media", "mediatype"};

bool IsHeader(const CsvRecord& r) {
  if (r.Fields.size() != kColumnCount) return false;
  for (size_t i = 0; i < kColumnCount; ++i) {
    // The field is trimmed and compared without regard to ASCII case, so " Word " matches "word".
    if (!text::EqualsIgnoreAsciiCase(text::Trim(r.Fields[i]), kColumnNames[i])) return false;
  }
  return true;
}

std::string CodeName(char32_t c) { return "U+" + text::Hex(static_cast<uint32_t>(c), 4); }

// A field in the table's code page, or why it has none there.
tools::Outcome<std::string> Convert(const LexiconRow& row, const char* what, const std::string& utf8) {
  tools::Outcome<std::string> ansi = Utf8ToAnsi(utf8);
  if (!ansi) return tools::Fail("line " + std::to_string(row.Line) + ": " + what + ": " + ansi.Message());
  return ansi;
}

}  // namespace

tools::Outcome<std::vector<LexiconRow>> RowsFromCsv(const std::vector<CsvRecord>& records) {
  std::vector<LexiconRow> rows;
  for (size_t i = 0; i < records.size(); ++i) {
    const CsvRecord& r = records[i];
    // Only the first record is tested as a header; a later record that names the columns is taken
    // as an ordinary row.
    if (i == 0 && IsHeader(r)) continue;
    if (r.Fields.size() != kColumnCount) {
      // Both too few and too many fields are refused, and the first such record ends the
      // conversion.
      return tools::Fail("line " + std::to_string(r.Line) + ": " + std::to_string(kColumnCount) +
                         " columns expected, found " + std::to_string(r.Fields.size()));
    }
    const auto& f = r.Fields;
    rows.push_back({r.Line, f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return rows;
}

tools::Outcome<std::string> Utf8ToAnsi(std::string_view utf8) {
  std::string ansi;
  for (size_t pos = 0; pos < utf8.size();) {
    const text::Utf8Char read = text::ReadUtf8(utf8, pos);
    // A length of 0 marks bytes that do not form a UTF-8 character; the byte position is counted
    // from 1 within the field.
    if (read.Length == 0) return tools::Fail("not UTF-8 at byte " + std::to_string(pos + 1));
    char c = 0;
    if (!text::UnicodeToAnsi(read.Code, c))
      return tools::Fail("the character " + CodeName(read.Code) + " has no place in the ANSI code page 1252");
    ansi += c;
    // Moves past the whole sequence, so each character, however many bytes it has in UTF-8,
    // becomes one byte.
    pos += read.Length;
  }
  return ansi;
}

tools::Outcome<LexiconEntry> MakeEntry(const LexiconRow& row, std::vector<uint8_t> media) {
  LexiconEntry e;
  e.Line = row.Line;
  // Each field in its code page, in the order of the columns: the first that
  // cannot be converted is the one named.
  struct Field {
    // The references point into the row and the entry being built, so a converted value lands
    // directly in its member of e.
    const char* What;
    const std::string& Utf8;
    std::string& Ansi;
  };
  const Field fields[] = {
      {"word", row.Word, e.Word},
      {"text1", row.Text1, e.Texts[0]},
      {"text2", row.Text2, e.Texts[1]},
      {"text3", row.Text3, e.Texts[2]},
      {"categories", row.Categories, e.Categories},
      {"media type", row.MediaType, e.BlobType},
  };
  // The array order decides which field is named when more than one field fails.
  for (const Field& f : fields) {
    tools::Outcome<std::string> converted = Convert(row, f.What, f.Utf8);
    if (!converted) return converted.Failure();
    f.Ansi = std::move(converted).Value();
  }
  // Converted to ANSI above, then to OEM, which the lookup compares them in.
  std::string oem;
  // Runs only after every field has converted, so a category character that 1252 has but 850 lacks
  // is refused here.
  if (!text::AnsiToOem(e.Categories, oem)) {
    return tools::Fail("line " + std::to_string(row.Line) +
                       ": the categories hold a character that the OEM code page 850 lacks");
  }
  e.Categories = std::move(oem);
  e.Blob = std::move(media);
  return e;
}

}  // namespace qrvl::lexiconbuilder

#include "LexiconInput.h"

#include "text/AnsiText.h"
#include "text/CodePages.h"
#include "text/Hex.h"

namespace qrvl::lexiconbuilder {

namespace {

const char* const kColumnNames[kColumnCount] = {"word", "text1", "text2", "text3", "categories", "media", "mediatype"};

bool IsHeader(const CsvRecord& r) {
  if (r.Fields.size() != kColumnCount) return false;
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (!text::EqualsIgnoreAsciiCase(text::Trim(r.Fields[i]), kColumnNames[i])) return false;
  }
  return true;
}

std::string CodeName(char32_t c) { return "U+" + text::Hex(static_cast<uint32_t>(c), 4); }

// One UTF-8 sequence at `pos`: false for a byte that cannot start one, a
// missing continuation byte, an overlong form, a surrogate or a code above U+10FFFF.
bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& code) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = b(pos);
  size_t extra = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    code = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (s.size() - pos <= extra) return false;
  for (size_t i = 1; i <= extra; ++i) {
    if ((b(pos + i) & 0xC0) != 0x80) return false;
    code = (code << 6) | (b(pos + i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

bool Convert(const LexiconRow& row, const char* what, const std::string& utf8, std::string& ansi, std::string& error) {
  if (Utf8ToAnsi(utf8, ansi, error)) return true;
  error = "line " + std::to_string(row.Line) + ": " + what + ": " + error;
  return false;
}

}  // namespace

bool RowsFromCsv(const std::vector<CsvRecord>& records, std::vector<LexiconRow>& rows, std::string& error) {
  rows.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    const CsvRecord& r = records[i];
    if (i == 0 && IsHeader(r)) continue;
    if (r.Fields.size() != kColumnCount) {
      error = "line " + std::to_string(r.Line) + ": " + std::to_string(kColumnCount) + " columns expected, found " +
              std::to_string(r.Fields.size());
      return false;
    }
    const auto& f = r.Fields;
    rows.push_back({r.Line, f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return true;
}

bool Utf8ToAnsi(std::string_view utf8, std::string& ansi, std::string& error) {
  ansi.clear();
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t code = 0;
    if (!DecodeUtf8(utf8, pos, code)) {
      error = "not UTF-8 at byte " + std::to_string(pos + 1);
      return false;
    }
    char c = 0;
    if (!text::UnicodeToAnsi(code, c)) {
      error = "the character " + CodeName(code) + " has no place in the ANSI code page 1252";
      return false;
    }
    ansi += c;
  }
  return true;
}

bool MakeEntry(const LexiconRow& row, std::vector<uint8_t> media, LexiconEntry& entry, std::string& error) {
  LexiconEntry e;
  e.Line = row.Line;
  std::string categories;
  if (!Convert(row, "word", row.Word, e.Word, error) || !Convert(row, "text1", row.Text1, e.Texts[0], error) ||
      !Convert(row, "text2", row.Text2, e.Texts[1], error) || !Convert(row, "text3", row.Text3, e.Texts[2], error) ||
      !Convert(row, "categories", row.Categories, categories, error) ||
      !Convert(row, "media type", row.MediaType, e.BlobType, error)) {
    return false;
  }
  if (!text::AnsiToOem(categories, e.Categories)) {
    error = "line " + std::to_string(row.Line) + ": the categories hold a character that the OEM code page 850 lacks";
    return false;
  }
  e.Blob = std::move(media);
  entry = std::move(e);
  return true;
}

}  // namespace qrvl::lexiconbuilder

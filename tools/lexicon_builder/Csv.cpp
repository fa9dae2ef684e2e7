/*
 * Splits comma-separated text into records in one forward pass, keeping the line on which each
 * record starts. Parse drops a leading UTF-8 byte order mark and skips empty lines. For every
 * other line it calls ParseRecord, which collects fields from ParseField up to a line end or the
 * end of the text. ParseField passes a field that opens with a quote to ParseQuoted. The shared
 * pos_ and line_ move forward only, and the first failure ends the whole parse.
 */
#include "Csv.h"

namespace qrvl::lexiconbuilder {

namespace {

class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {}

  tools::Outcome<std::vector<CsvRecord>> Parse() {
    std::vector<CsvRecord> records;
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (pos_ < text_.size()) {
      if (AtLineEnd()) {  // an empty line
        SkipLineEnd();
        continue;
      }
      // Taken before the record is parsed, because a quoted field spanning several lines moves
      // line_ on.
      const size_t line = line_;
      tools::Outcome<std::vector<std::string>> fields = ParseRecord();
      if (!fields) return fields.Failure();
      records.push_back({line, std::move(fields).Value()});
    }
    return records;
  }

 private:
  bool AtLineEnd() const { return text_[pos_] == '\r' || text_[pos_] == '\n'; }

  void SkipLineEnd() {
    // CR LF is consumed as one line end, while a lone CR or LF ends a line by itself.
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  tools::Outcome<std::vector<std::string>> ParseRecord() {
    std::vector<std::string> fields;
    for (;;) {
      tools::Outcome<std::string> field = ParseField();
      if (!field) return field.Failure();
      fields.push_back(std::move(field).Value());
      if (pos_ >= text_.size()) return fields;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      // Only a line end can be here: ParseQuoted refuses anything else after a closing quote, and
      // an unquoted field stops only at a comma or a line end.
      SkipLineEnd();
      return fields;
    }
  }

  tools::Outcome<std::string> ParseField() {
    // Only a quote at the very start of a field opens a quoted field; a quote later in a field is
    // kept as text.
    if (pos_ < text_.size() && text_[pos_] == '"') return ParseQuoted();
    std::string field;
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) field += text_[pos_++];
    return field;
  }

  tools::Outcome<std::string> ParseQuoted() {
    const size_t startLine = line_;
    std::string field;
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size())
        return tools::Fail("line " + std::to_string(startLine) + ": a quoted field is not closed");
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          field += '"';
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd())
          return tools::Fail("line " + std::to_string(line_) + ": text after a closing quote");
        return field;
      }
      if (c == '\n' || (c == '\r' && (pos_ >= text_.size() || text_[pos_] != '\n'))) ++line_;
      field += c;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

}  // namespace

tools::Outcome<std::vector<CsvRecord>> ParseCsv(std::string_view text) { return CsvParser(text).Parse(); }

}  // namespace qrvl::lexiconbuilder

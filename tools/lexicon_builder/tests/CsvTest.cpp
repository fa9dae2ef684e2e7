/*
 * Table-driven tests of ParseCsv. Each case gives the input text, the expected starting line of
 * each record and the expected fields. A second test checks that broken quoting fails with a
 * message naming the right line.
 */
#include <gtest/gtest.h>

#include "Csv.h"

using namespace qrvl::lexiconbuilder;

using Fields = std::vector<std::string>;

TEST(Csv, Records) {
  struct Case {
    std::string text;
    std::vector<size_t> lines;
    std::vector<Fields> records;
  };
  // The cases cover CR LF, LF and lone CR endings, a missing final line end, the byte order mark,
  // empty fields, quoted commas, doubled quotes, a quoted field spanning lines, UTF-8 text and an
  // empty input.
  const Case cases[] = {
      {"a,b,c\r\nd,e,f\r\n", {1, 2}, {{"a", "b", "c"}, {"d", "e", "f"}}},
      {"a,b\nc,d", {1, 2}, {{"a", "b"}, {"c", "d"}}},
      {"a\rb\r", {1, 2}, {{"a"}, {"b"}}},
      {"\xEF\xBB\xBFwoord,x\n", {1}, {{"woord", "x"}}},  // byte order mark dropped
      {"a,,\n", {1}, {{"a", "", ""}}},                   // empty fields kept
      {"\n\r\na\n\n", {3}, {{"a"}}},                     // empty lines skipped
      {"\"a,b\",\"say \"\"hi\"\"\"\n", {1}, {{"a,b", "say \"hi\""}}},
      {"\"two\r\nlines\",x\ny,z", {1, 3}, {{"two\r\nlines", "x"}, {"y", "z"}}},
      {"\"\",x", {1}, {{"", "x"}}},
      {" \"a\" ,b", {1}, {{" \"a\" ", "b"}}},  // a quote inside an unquoted field is text
      {"caf\xC3\xA9,\xE2\x82\xAC", {1}, {{"caf\xC3\xA9", "\xE2\x82\xAC"}}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    const qrvl::tools::Outcome<std::vector<CsvRecord>> parsed = ParseCsv(c.text);
    // Stops the whole test at the first case that fails and prints its text and message.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.Message();
    const std::vector<CsvRecord>& records = *parsed;
    // Asserting the count first keeps c.lines[i] and c.records[i] in range in the loop below.
    ASSERT_EQ(records.size(), c.records.size()) << c.text;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].Fields, c.records[i]) << c.text;
      EXPECT_EQ(records[i].Line, c.lines[i]) << c.text;
    }
  }
}

TEST(Csv, DamagedQuotesAreErrorsNamingTheLine) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"a,b\n\"open,c\nd", "line 2: a quoted field is not closed"},
      {"a\nb\n\"x\"y,z", "line 3: text after a closing quote"},
      {"\"", "line 1: a quoted field is not closed"},
  };
  for (const Case& c : cases) {
    const qrvl::tools::Outcome<std::vector<CsvRecord>> parsed = ParseCsv(c.text);
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.Message(), c.error) << c.text;
  }
}

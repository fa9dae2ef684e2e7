/*
 * Tests three request-log helpers. RequestKind picks a request's kind from its tab-separated text.
 * FormatRequestTiming writes one fixed "timing" line that ParseRequestTiming reads back, and the
 * parser refuses any line that differs from that shape while leaving the record unchanged.
 * LatencyFigures turns a list of millisecond samples into nearest-rank p50, p99 and maximum
 * figures.
 */
#include "lexicon/RequestTiming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qrvl::lexicon;

// The kind is the text between the first and second tab, in capitals. Several letters ("ST") are
// kept whole, and a missing closing tab ("0\tv") still works. An empty or absent second field
// gives "?".
TEST(RequestKind, IsTheSecondFieldInCapitals) {
  const struct {
    std::string request, kind;
  } cases[] = {
      {"0\tT\t \thuis", "T"},
      {"0\tm\t \tzee", "M"},
      {"123\t3\tSTART\tx", "3"},
      {"0\tST\tx", "ST"},
      {"0\t\tx", "?"},
      {"no tabs", "?"},
      {"0\tv", "V"},
      {"", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestKind(c.request), c.kind) << c.request;
}

TEST(RequestTiming, ReadsBackWhatItWrites) {
  RequestTiming t;
  t.Kind = "S";
  t.AtMs = 1234.5;
  t.Depth = 3;
  t.ServiceMs = 812.25;
  t.FlushMs = 800.125;
  t.RenameMs = 4.5;
  t.ReplyMs = 0.75;
  t.NestedMs = 0.5;
  t.TotalMs = 813;
  // Fields come in a fixed order, with depth as an integer and every time with three decimals, so
  // a total of 813 is written as 813.000.
  const std::string line = FormatRequestTiming(t);
  EXPECT_EQ(line,
            "timing\tkind=S\tdepth=3\tat=1234.500\tservice=812.250\tflush=800.125\trename=4.500\treply=0.750\t"
            "nested=0.500\ttotal=813.000");
  RequestTiming back;
  ASSERT_TRUE(ParseRequestTiming(line, back));
  EXPECT_EQ(back.Kind, "S");
  EXPECT_EQ(back.Depth, 3);
  EXPECT_DOUBLE_EQ(back.AtMs, 1234.5);
  EXPECT_DOUBLE_EQ(back.ServiceMs, 812.25);
  EXPECT_DOUBLE_EQ(back.FlushMs, 800.125);
  EXPECT_DOUBLE_EQ(back.RenameMs, 4.5);
  EXPECT_DOUBLE_EQ(back.ReplyMs, 0.75);
  EXPECT_DOUBLE_EQ(back.NestedMs, 0.5);
  EXPECT_DOUBLE_EQ(back.TotalMs, 813);
}

TEST(RequestTiming, RefusesLinesItDidNotWrite) {
  const std::string good =
      "timing\tkind=T\tdepth=1\tat=0.000\tservice=0.100\tflush=0.000\trename=0.000\treply=0.200\tnested=0.000\t"
      "total=0.300";
  // Each bad line is parsed into a copy of this good record, so that a refusal can be seen to
  // leave Kind as "T" rather than half-filling the record.
  RequestTiming sure;
  ASSERT_TRUE(ParseRequestTiming(good, sure));
  // Refused: a wrong-case tag, an empty kind, depth 0 or not a number, an empty or unit-suffixed
  // number, two fields swapped, the last field missing, an extra field and a trailing tab.
  const std::string bad[] = {
      "",
      "timing",
      "send: 0\tT\thuis",
      "timinG\tkind=T\tdepth=1\tat=0\tservice=0\tflush=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=\tdepth=1\tat=0\tservice=0\tflush=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=T\tdepth=0\tat=0\tservice=0\tflush=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=T\tdepth=x\tat=0\tservice=0\tflush=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=T\tdepth=1\tat=0\tservice=\tflush=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=T\tdepth=1\tat=0\tservice=1ms\tflush=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=T\tdepth=1\tat=0\tflush=0\tservice=0\trename=0\treply=0\tnested=0\ttotal=0",
      "timing\tkind=T\tdepth=1\tat=0\tservice=0\tflush=0\trename=0\treply=0\tnested=0",
      good + "\textra=1",
      good + "\t",
  };
  for (const std::string& line : bad) {
    RequestTiming t = sure;
    EXPECT_FALSE(ParseRequestTiming(line, t)) << line;
    EXPECT_EQ(t.Kind, "T") << "a refused line leaves the record as it was: " << line;
  }
}

// Nearest rank takes the ceil(p/100*n)-th smallest value. For {3,1,2}, p50 is rank ceil(1.5)=2,
// giving 2, and p99 is rank ceil(2.97)=3, giving 3. An empty list gives zeros, and the descending
// list shows the input need not be sorted.
TEST(LatencyFigures, NearestRankPercentiles) {
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);  // unsorted on purpose
  const struct {
    std::vector<double> ms;
    std::string figures;
  } cases[] = {
      {{}, "p50 0.0 ms, p99 0.0 ms, max 0.0 ms"},
      {{7.0}, "p50 7.0 ms, p99 7.0 ms, max 7.0 ms"},
      {{3, 1, 2}, "p50 2.0 ms, p99 3.0 ms, max 3.0 ms"},
      {hundred, "p50 50.0 ms, p99 99.0 ms, max 100.0 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(LatencyFigures(c.ms), c.figures) << c.ms.size();
}

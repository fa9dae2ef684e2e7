/*
 * Tests the class overview from the report to the outputs: reports are built with the maker's
 * writer, read by ReadReportSummary, gathered in ClassOverview and rendered by WritePage and
 * WriteTable into strings. Helpers find an entry's data through ZipReader to damage single bytes,
 * and further tests cover text conversion, CSV fields, natural order and the TextTable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ClassOverview.h"
#include "ClassReportWriter.h"
#include "OverviewPage.h"
#include "OverviewText.h"
#include "ReportSummary.h"
#include "TextTable.h"
#include "bytes/ByteReader.h"
#include "zip/ZipReader.h"

using namespace qrvl;
using namespace qrvl::classoverview;
using namespace qrvl::classoverview::maker;

namespace {

using Bytes = std::vector<uint8_t>;
// The same default password the writer uses, so only specs that set another password fail to
// decrypt.
const std::string kPassword(lexicon::kReportPassword);

ReportReading Read(const Bytes& report) { return ReadReportSummary(report, kPassword); }

// Each spec has one ex1 result at 10:00 and the rehearsal list at 12:00 on the same day, so the
// rehearsal stamp is the newest unless results are added.
ReportSpec Spec(const std::string& key1, std::vector<std::pair<std::string, std::string>> rehearsal = {}, int day = 1) {
  ReportSpec spec;
  spec.Key1 = key1;
  spec.Key2 = "group B";
  spec.Rehearsal = std::move(rehearsal);
  spec.RehearsalStamp = Stamp(2026, 11, day, 12, 0);
  spec.Results = {{"ex1", "Score 3 of 10\r\n", Stamp(2026, 11, day, 10, 0)}};
  return spec;
}

// Where the stored data of the entry named `name` begins in `report`.
size_t DataOffset(const Bytes& report, const std::string& name) {
  zip::ZipReader reader;
  EXPECT_EQ(reader.Open(report), zip::ZipError::None);
  const zip::ZipEntry& e = reader.Entries().at(static_cast<size_t>(reader.Find(name)));
  const size_t at = e.LocalHeaderOffset;
  // A zip local header is 30 fixed bytes followed by the name, whose length is at offset 26, and
  // the extra field, whose length is at 28; the data starts after both.
  return at + 30 + bytes::ReadLe16(report, at + 26) + bytes::ReadLe16(report, at + 28);
}

// The report with one byte of an entry's data changed, past its encryption header.
Bytes Spoiled(Bytes report, const std::string& name) {
  // XOR with a nonzero value always changes the byte.
  report.at(DataOffset(report, name) + 14) ^= 0x5A;
  return report;
}

// What `write` puts out, as text.
std::string Written(const std::function<bool(BufferedOutput&)>& write) {
  std::string text;
  // Every piece is appended and accepted, so the writer's result reflects only its own success.
  BufferedOutput out([&text](std::span<const uint8_t> piece) {
    text.append(piece.begin(), piece.end());
    return true;
  });
  EXPECT_TRUE(write(out));
  return text;
}

std::string Page(const ClassOverview& overview) {
  // Fixed facts keep the page text independent of the clock.
  return Written([&](BufferedOutput& out) { return WritePage(overview, PageFacts{"2026-12-13 08:00", 3}, out); });
}

std::string Table(const ClassOverview& overview) {
  return Written([&](BufferedOutput& out) { return WriteTable(overview, out); });
}

TEST(ReportSummaryTest, CountsTheResultsAndReadsOnlyTheNewestsFirstLine) {
  ReportSpec spec = Spec("Anna", {{"huis", "house"}, {"kat", "cat"}}, 2);
  spec.Results.clear();
  for (int i = 0; i < 3; ++i)
    spec.Results.push_back({"ex1", "ex1 try " + std::to_string(i) + "\r\nmore", Stamp(2026, 11, 3, 9, i)});
  // Seven stores: the starter keeps the newest five.
  for (int i = 0; i < 7; ++i)
    spec.Results.push_back({"ex2", "ex2 try " + std::to_string(i) + "\nnext", Stamp(2026, 11, 4 + i, 9, 0)});
  // 400 bytes of one letter with no line end: text whose first line is cut at kFirstLineBytes.
  spec.Results.push_back({"ex10", std::string(400, 'w'), Stamp(2026, 11, 1, 8, 0)});
  // The explicit length keeps the zero bytes; a zero is a control byte, so this entry is not text
  // and has no first line.
  spec.Results.push_back({"rec", std::string("RIFF\0\0\0\0WAVE", 12), Stamp(2026, 11, 2, 8, 0)});
  // An empty result still counts as text, with size 0 and an empty first line.
  spec.Results.push_back({"blank", "", Stamp(2026, 11, 2, 8, 30)});

  const ReportReading reading = Read(WriteReport(spec));
  ASSERT_EQ(reading.Problem, ReportProblem::None) << reading.Why;
  const ReportSummary& r = reading.Summary;
  EXPECT_EQ(r.Key1, "Anna");
  EXPECT_EQ(r.Key2, "group B");
  EXPECT_EQ(r.Rehearsal, (std::vector<std::string>{"huis\thouse", "kat\tcat"}));
  // The seventh ex2 store is the newest entry of any kind, though two older ex2 stores were
  // removed.
  EXPECT_EQ(StampText(r.LastActivity), "2026-11-10 09:00");

  struct Expected {
    const char* Base;
    uint32_t Results;
    const char* Newest;
    uint32_t Size;
    bool Text;
    std::string FirstLine;
  };
  // The summary lists bases in plain byte order, with ex10 before ex2; ex1's newest is try 2,
  // whose 15 bytes are nine of text, CR LF and four more, and ex2's 14 bytes have only LF.
  const Expected expected[] = {
      {"blank", 1, "2026-11-02 08:30", 0, true, ""},
      {"ex1", 3, "2026-11-03 09:02", 15, true, "ex1 try 2"},
      {"ex10", 1, "2026-11-01 08:00", 400, true, std::string(kFirstLineBytes, 'w')},
      {"ex2", 5, "2026-11-10 09:00", 14, true, "ex2 try 6"},
      {"rec", 1, "2026-11-02 08:00", 12, false, ""},
  };
  ASSERT_EQ(r.Exercises.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ExerciseSummary& e = r.Exercises[i];
    SCOPED_TRACE(expected[i].Base);
    EXPECT_EQ(e.Base, expected[i].Base);
    EXPECT_EQ(e.Results, expected[i].Results);
    EXPECT_EQ(StampText(e.Newest), expected[i].Newest);
    EXPECT_EQ(e.NewestSize, expected[i].Size);
    EXPECT_EQ(e.NewestIsText, expected[i].Text);
    EXPECT_EQ(e.FirstLine, expected[i].FirstLine);
  }
  // The class shows them in natural order.
  ClassOverview overview;
  overview.Add("anna.qrvlrpt", 0, reading);
  overview.Finish();
  // Natural order puts ex2 before ex10 by number.
  EXPECT_EQ(overview.Exercises(), (std::vector<std::string>{"blank", "ex1", "ex2", "ex10", "rec"}));
  ASSERT_EQ(overview.Learners().size(), 1u);
  // 11 results: 3 of ex1, the 5 kept of ex2, and one each of ex10, rec and blank.
  EXPECT_EQ(overview.Results(overview.Learners()[0]), 11u);
  // Index 2 is ex2 in the natural order.
  EXPECT_EQ(overview.FirstLine(overview.Learners()[0].Exercises[2]), "ex2 try 6");
}

TEST(ReportSummaryTest, TellsWhyAFileDoesNotCount) {
  ReportSpec threeTries = Spec("Bram");
  // Three ex1 stores are numbered 100000 to 100002, so the newest is 100002 and the oldest 100000,
  // both spoiled below.
  threeTries.Results.push_back({"ex1", "second\r\n", Stamp(2026, 11, 2, 10, 0)});
  threeTries.Results.push_back({"ex1", "third\r\n", Stamp(2026, 11, 3, 10, 0)});
  const Bytes good = WriteReport(threeTries);
  ReportSpec noKeys = Spec("x");
  noKeys.Comment = "learner without a tab";
  ReportSpec noComment = Spec("x");
  noComment.Comment = "";
  ReportSpec otherPassword = Spec("x");
  otherPassword.Password = "not Tolvik";
  Bytes cut = good;
  // Cutting off the last third loses the directory at the end of the file.
  cut.resize(cut.size() * 2 / 3);
  Bytes junkInDirectory = good;
  const uint8_t central[] = {'P', 'K', 1, 2};
  // The first central directory signature is changed, while the local entries before it stay as
  // they were.
  junkInDirectory.at(static_cast<size_t>(std::search(good.begin(), good.end(), central, central + 4) - good.begin())) =
      'X';

  struct Case {
    const char* Name;
    Bytes Report;
    ReportProblem Problem;
    std::string Why;  // a part of the reason
  };
  const Case cases[] = {
      {"sound", good, ReportProblem::None, ""},
      {"text file", Bytes{'h', 'e', 'l', 'l', 'o'}, ReportProblem::NotAReport, "no zip archive"},
      {"empty file", Bytes{}, ReportProblem::NotAReport, "no zip archive"},
      {"comment without TAB", WriteReport(noKeys), ReportProblem::NotAReport, "holds no TAB"},
      {"no comment", WriteReport(noComment), ReportProblem::NotAReport, "has no comment"},
      {"cut off", cut, ReportProblem::Damaged, "cut off"},
      {"damaged directory", junkInDirectory, ReportProblem::Damaged, "directory"},
      {"other password", WriteReport(otherPassword), ReportProblem::WrongPassword, "no entry decrypts"},
      {"rehearsal list damaged", Spoiled(good, "rehearsal.txt"), ReportProblem::Damaged, "\"rehearsal.txt\""},
      {"newest result damaged", Spoiled(good, "ex1_100002"), ReportProblem::Damaged, "\"ex1_100002\""},
      // Older results are not read at all: the overview does not extract them.
      {"older result damaged", Spoiled(good, "ex1_100000"), ReportProblem::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ReportReading r = Read(c.Report);
    EXPECT_EQ(r.Problem, c.Problem) << r.Why;
    // An empty expected part matches any Why, including an empty one.
    EXPECT_NE(r.Why.find(c.Why), std::string::npos) << r.Why;
  }
}

TEST(ClassOverviewTest, RanksRehearsalItemsByLearnersThenByText) {
  ClassOverview overview;
  overview.Add("a", 0, Read(WriteReport(Spec("A", {{"x", "1"}, {"y", "2"}, {"z", "3"}}))));
  overview.Add("b", 0, Read(WriteReport(Spec("B", {{"z", "3"}, {"w", "4"}, {"y", "2"}}))));
  // Another letter case is the same item, as the starter holds it.
  overview.Add("c", 0, Read(WriteReport(Spec("C", {{"Y", "2"}, {"z", "3"}}))));
  overview.Add("d", 0, Read(WriteReport(Spec("D"))));
  overview.Finish();
  // y and z are on three learners' lists each and sort by text; w and x are on one each; D adds
  // none. y keeps the text it was first seen with.
  const std::vector<RankedItem> ranked = overview.RankRehearsal();
  std::vector<std::pair<std::string, size_t>> got;
  for (const RankedItem& r : ranked) got.emplace_back(overview.Text(r.Item), r.Learners);
  const std::vector<std::pair<std::string, size_t>> expected = {{"y\t2", 3}, {"z\t3", 3}, {"w\t4", 1}, {"x\t1", 1}};
  EXPECT_EQ(got, expected);
}

TEST(ClassOverviewTest, OfTwoReportsWithTheSameKeysTheNewerCounts) {
  struct Case {
    const char* Name;
    int FirstDay, SecondDay;
    int64_t FirstTime, SecondTime;
    const char* Counted;
  };
  // File times only decide when the activity days are equal; when the times are equal too, the
  // report added first stays.
  const Case cases[] = {
      {"newer read second", 3, 9, 0, 0, "second"},
      {"newer read first", 9, 3, 0, 0, "first"},
      {"same activity, later file", 5, 5, 100, 200, "second"},
      {"same in all, the first read stays", 5, 5, 100, 100, "first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClassOverview overview;
    overview.Add("first", c.FirstTime, Read(WriteReport(Spec("Anna", {}, c.FirstDay))));
    overview.Add("other learner", 0, Read(WriteReport(Spec("Bram"))));
    overview.Add("second", c.SecondTime, Read(WriteReport(Spec("Anna", {}, c.SecondDay))));
    overview.Finish();
    // Two learners: the other one, and the same-key report that was kept.
    ASSERT_EQ(overview.Learners().size(), 2u);
    // Learners()[0] is the kept same-key report, whichever file it came from.
    EXPECT_EQ(overview.Learners()[0].Path, c.Counted);
    ASSERT_EQ(overview.Unread().size(), 1u);
    const UnreadFile& u = overview.Unread()[0];
    EXPECT_EQ(u.Problem, ReportProblem::SameKeys);
    EXPECT_EQ(u.NewerPath, c.Counted);
    EXPECT_EQ(u.Path, std::string(c.Counted) == "first" ? "second" : "first");
    // The page says which file counts.
    EXPECT_NE(Page(overview).find("the same report keys as " + u.NewerPath + ", which is newer and counts"),
              std::string::npos);
  }
}

TEST(ClassOverviewTest, AClassBeyondTheDetailBudgetIsListedNotDropped) {
  const char* const names[] = {"A", "B", "C", "D"};
  std::vector<ReportReading> readings;
  for (const char* name : names) readings.push_back(Read(WriteReport(Spec(name, {{"huis", "house"}}))));
  bool someButNotAll = false;
  // The budget rises in 64-byte steps up to 64 KiB until all four fit, with a fresh overview at
  // each step.
  for (size_t budget = 0; budget <= size_t{64} << 10; budget += 64) {
    ClassOverview overview(budget);
    for (size_t i = 0; i < readings.size(); ++i) overview.Add(names[i], 0, readings[i]);
    overview.Finish();
    const size_t counted = overview.Learners().size();
    ASSERT_EQ(counted + overview.Unread().size(), 4u);
    // The first ones fit; the rest are listed as not shown, none is lost.
    for (size_t i = 0; i < counted; ++i) EXPECT_EQ(overview.Learners()[i].Path, names[i]);
    for (const UnreadFile& u : overview.Unread()) EXPECT_EQ(u.Problem, ReportProblem::TooMany);
    if (counted > 0 && counted < 4) {
      someButNotAll = true;
      EXPECT_NE(Page(overview).find("memory for report details is used up"), std::string::npos);
    }
    if (counted == 4) break;
  }
  // At least one budget must have fit some learners but not all, or the partial case went
  // untested.
  EXPECT_TRUE(someButNotAll);
  // Budget zero admits no learner.
  EXPECT_EQ(ClassOverview(0).Learners().size(), 0u);
}

TEST(OverviewPageTest, ReportTextIsShownAsTextNeverAsMarkup) {
  ReportSpec spec = Spec("<script>alert(\"key\")</script>", {{"<script>x()</script>", "say \"hi\""}});
  spec.Key2 = "group \"B\" & 'C'";
  spec.Results.push_back({"<b>ex", "<script>line()</script>\r\n", Stamp(2026, 11, 2, 8, 0)});
  ClassOverview overview;
  overview.Add("in <script>/r.qrvlrpt", 0, Read(WriteReport(spec)));
  overview.AddUnread("bad\"<script>.qrvlrpt", ReportProblem::NotAReport, "comment \"<script>\"");
  overview.Finish();
  const std::string page = Page(overview);
  // The page has no script of its own, so any is from a report.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>ex"), std::string::npos);
  // Each expected form has <, >, quotes, & and ' as entities; the rehearsal item's two parts are
  // joined by a separator.
  for (const char* shown :
       {"&lt;script&gt;alert(&quot;key&quot;)&lt;/script&gt;", "group &quot;B&quot; &amp; &#39;C&#39;",
        "&lt;script&gt;x()&lt;/script&gt; \xE2\x80\x94 say &quot;hi&quot;", "&lt;script&gt;line()&lt;/script&gt;",
        "&lt;b&gt;ex", "in &lt;script&gt;/r.qrvlrpt", "bad&quot;&lt;script&gt;.qrvlrpt",
        "comment &quot;&lt;script&gt;&quot;"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  // The chart's label and its tooltip are text in the SVG as well.
  const size_t svg = page.find("<svg");
  ASSERT_NE(svg, std::string::npos);
  // Searching from the SVG's start checks the chart's own copy of the item, apart from any earlier
  // one.
  EXPECT_NE(page.find("&lt;script&gt;x()", svg), std::string::npos);
}

TEST(OverviewPageTest, TableHasOneRecordPerLearnerAndExercise) {
  // The quotes and the comma force the key into a quoted field with its quotes doubled; the 1252
  // byte checks conversion to UTF-8.
  ReportSpec anna = Spec("Anna \"A\", de Vries", {{"a\xF1o", "jaar"}});
  // A leading = gets a ' prefix so a spreadsheet takes it as text; its 17 bytes are 15 characters
  // and CR LF.
  anna.Results.push_back({"ex2", "=HYPERLINK(\"x\")\r\n", Stamp(2026, 11, 2, 8, 0)});
  ReportSpec bram = Spec("Bram");
  bram.Results.clear();
  ClassOverview overview;
  overview.Add("anna", 0, Read(WriteReport(anna)));
  overview.Add("bram", 0, Read(WriteReport(bram)));
  overview.Finish();
  const std::string table = Table(overview);
  EXPECT_EQ(table.substr(0, 3), "\xEF\xBB\xBF");
  // Fields as these records show them: key1, key2, file, exercise, results, newest, size, first
  // line, last activity, rehearsal items; a learner without results gets one record with the
  // exercise fields empty.
  const std::string records[] = {
      "\"Anna \"\"A\"\", de Vries\",group B,anna,ex1,1,2026-11-01 10:00,15,Score 3 of 10,2026-11-02 08:00,1\r\n",
      "\"Anna \"\"A\"\", de Vries\",group B,anna,ex2,1,2026-11-02 08:00,17,\"'=HYPERLINK(\"\"x\"\")\",2026-11-02 "
      "08:00,1\r\n",
      "Bram,group B,bram,,,,,,2026-11-01 12:00,0\r\n",
  };
  for (const std::string& record : records) EXPECT_NE(table.find(record), std::string::npos) << record << table;
}

TEST(OverviewTextTest, TextsFromReports) {
  // Bytes are read as code page 1252 and written as UTF-8.
  EXPECT_EQ(ShownText("a\xF1o \x80 \x96"), "a\xC3\xB1o \xE2\x82\xAC \xE2\x80\x93");
  // Tab and a byte with no 1252 character, such as 0x81, become \xNN escapes.
  EXPECT_EQ(ShownText("tab\there\x01\x81"), "tab\\x09here\\x01\\x81");
  EXPECT_EQ(EscapeHtml("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  // A field with a comma, a quote or a line break is quoted with its quotes doubled; a leading =,
  // +, - or @ gets a ' prefix; an empty field stays empty.
  const std::pair<std::string, std::string> fields[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"=1+1", "'=1+1"},
      {"+31 6", "'+31 6"},
      {"-5", "'-5"},
      {"@sum", "'@sum"},
      {"", ""},
  };
  for (const auto& [in, out] : fields) EXPECT_EQ(CsvField(in), out) << in;
  // A zero stamp shows as nothing.
  EXPECT_EQ(StampText(0), "");
  // The value is Date in the high 16 bits and Time in the low 16, as DosStampValue defines it.
  EXPECT_EQ(StampText(DosStampValue{Stamp(2026, 12, 13, 7, 45).Date} << 16 | Stamp(2026, 12, 13, 7, 45).Time),
            "2026-12-13 07:45");
}

// A path of this system is UTF-8 when every byte of it reads as UTF-8, and is
// otherwise taken as ANSI as a whole; control bytes are written as \xNN.
TEST(OverviewTextTest, PathsAreUtf8OnlyWhenAllOfThemIs) {
  const std::pair<std::string, std::string> paths[] = {
      {"class/anna.qrvlrpt", "class/anna.qrvlrpt"},
      {"klas/\xC3\xA9\xC3\xA9n \xE2\x82\xAC.qrvlrpt", "klas/\xC3\xA9\xC3\xA9n \xE2\x82\xAC.qrvlrpt"},
      {"klas/a\x01\tb", "klas/a\\x01\\x09b"},
      {"klas/\xE9t\xE9", "klas/\xC3\xA9t\xC3\xA9"},                // Latin-1
      {"a\xC3\xA9\xC0\xAF", "a\xC3\x83\xC2\xA9\xC3\x80\xC2\xAF"},  // an overlong "/" after a UTF-8 é
      {"\xC1\x81", "\xC3\x81\\x81"},                               // overlong, and 0x81 has no character in 1252
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},            // a surrogate
      {"abc\xC3", "abc\xC3\x83"},                                  // cut short
  };
  for (const auto& [path, shown] : paths) EXPECT_EQ(ShownPath(path), shown) << testing::PrintToString(path);
}

TEST(TextTableTest, KeepsEachTextOnceThroughGrowthAndLongTexts) {
  TextTable table;
  // 100000 bytes are more than the 64 KiB chunk, so this text takes a chunk of its own.
  const std::string longText(100000, 'x');  // longer than a chunk
  // The two items differ only in letter case and stay two texts here, unlike in the overview's
  // rehearsal ranking.
  std::vector<std::string> texts = {"", "huis\thouse", longText, "Huis\thouse"};
  // 5000 more texts make the index double several times from its first 64 slots.
  for (int i = 0; i < 5000; ++i) texts.push_back("item " + std::to_string(i));
  std::vector<TextId> ids;
  for (const std::string& t : texts) ids.push_back(table.Intern(t));
  ASSERT_EQ(table.Size(), texts.size());
  // Again, after the index grew many times: the same numbers, the same bytes.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(table.Intern(texts[i]), ids[i]) << i;
    EXPECT_EQ(table.Text(ids[i]), texts[i]) << i;
  }
  EXPECT_EQ(table.Size(), texts.size());
  // At least the long text's chunk, plus eight bytes or more for each item.
  EXPECT_GE(table.Bytes(), longText.size() + size_t{5000} * 8);
}

TEST(OverviewTextTest, NaturalOrder) {
  // Digit runs compare by value (02 before 3), letter case does not decide (les1_a before Les1_b),
  // a prefix comes first, and accented 1252 letters compare without case as well.
  const std::pair<const char*, const char*> less[] = {
      {"ex2", "ex10"},
      {"ex02", "ex3"},
      {"les1_a", "Les1_b"},
      {"a", "ab"},
      {"learner 9", "learner 10"},
      {"\xE9t\xE9", "\xC9T\xC9Z"},
  };
  for (const auto& [a, b] : less) {
    EXPECT_TRUE(NaturalLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(NaturalLess(b, a)) << b << " !< " << a;
  }
  // Equal strings are not less than each other, as a strict ordering needs.
  EXPECT_FALSE(NaturalLess("same", "same"));
}

}  // namespace

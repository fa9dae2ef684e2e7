/*
 * Writes the class overview as one HTML page, or as a CSV table, streaming everything through a
 * BufferedOutput. WritePage gathers the class figures and the rehearsal ranking once. It then
 * writes, in order, the header with its links, the cards, the learner table, the exercise grid,
 * the rehearsal chart, each learner's details and the unread files. The section ids the header
 * links to are set by those writers. Rows follow the order the overview holds, which is sorted
 * after Finish. Both writers end with Flush, whose result tells whether the sink took everything.
 */
#include "OverviewPage.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "ByteSize.h"
#include "OverviewStyle.h"
#include "OverviewText.h"

namespace qrvl::classoverview {

namespace {

std::string N(size_t n) { return std::to_string(n); }

// Counted(1, "learner", "learners") gives "1 learner"; a count of 0 gives "0 learners".
std::string Counted(size_t n, const char* one, const char* many) { return N(n) + " " + (n == 1 ? one : many); }

// A text from a report cut to `limit` bytes (ANSI: one byte a character) for
// a narrow place; the whole text goes into the element's title.
std::string Shortened(std::string_view ansi, size_t limit) {
  // Cut to limit - 1 bytes, then a fixed mark is added. A 35-byte name with limit 30 keeps 29
  // bytes. Escaping happens before the mark is added, on the cut text, so no entity is split.
  if (ansi.size() <= limit) return HtmlText(ansi);
  return HtmlText(ansi.substr(0, limit - 1)) + "\xE2\x80\xA6";
}

// A rehearsal item "first TAB second" as "first — second".
std::string ItemText(std::string_view item) {
  // Only the first tab is replaced: "a\tb\tc" keeps the tab in "b\tc". The result is unescaped;
  // callers escape it.
  const size_t tab = item.find('\t');
  if (tab == std::string_view::npos) return std::string(item);
  return std::string(item.substr(0, tab)) + " \x97 " + std::string(item.substr(tab + 1));
}

// The file's name, for a narrow column; the whole path goes into the title.
std::string FileName(const std::string& path) {
  // Both separators count. A path with neither is its own name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathHtml(const std::string& path) { return EscapeHtml(ShownPath(path)); }

std::string FileCell(const std::string& path) {
  return "<span class=\"file\" title=\"" + PathHtml(path) + "\">" + PathHtml(FileName(path)) + "</span>";
}

std::string LearnerName(const Learner& l) {
  return "<b>" + HtmlText(l.Key1) + "</b><span class=\"key2\">" + HtmlText(l.Key2) + "</span>";
}

// The numbers the cards and the grid's footer show, gathered in one pass.
struct ClassFigures {
  std::vector<std::string> Exercises;
  // Every base in Exercises has an entry here, because both come from the same learners'
  // exercises. Grid's at() relies on that.
  std::map<std::string, size_t> LearnersPerExercise;
  size_t Results = 0;
};

ClassFigures Gather(const ClassOverview& overview) {
  ClassFigures f;
  f.Exercises = overview.Exercises();
  for (const Learner& l : overview.Learners()) {
    f.Results += overview.Results(l);
    for (const StoredExercise& e : l.Exercises) ++f.LearnersPerExercise[std::string(overview.Text(e.Base))];
  }
  return f;
}

// How many unread files the note at the top names.
constexpr size_t kNamedAtTop = 5;

void Card(BufferedOutput& out, const std::string& value, const std::string& label, bool bad = false) {
  out << "<div class=\"card" << (bad ? " bad" : "") << "\"><b>" << value << "</b><span>" << label << "</span></div>";
}

void Header(const ClassOverview& overview, const PageFacts& facts, BufferedOutput& out) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>Class overview</title>\n<style>" << kPageStyle << "</style>\n</head>\n<body>\n";
  // The counts are digits and fixed words; only facts.Made needs escaping.
  out << "<header class=\"top\"><h1>Class overview</h1><span class=\"made\">"
      << Counted(overview.Learners().size(), "learner", "learners") << " \xC2\xB7 "
      << Counted(facts.FilesLooked, "report file", "report files") << " \xC2\xB7 made " << EscapeHtml(facts.Made)
      << "</span>\n<nav><a href=\"#learners\">Learners</a><a href=\"#grid\">Exercises</a>"
      << "<a href=\"#rehearsal\">Rehearsal</a><a href=\"#details\">Details</a>";
  // The link is added only when files were not read; UnreadFiles writes the #unread heading in any
  // case.
  if (!overview.Unread().empty())
    out << "<a class=\"warn\" href=\"#unread\">Not read (" << N(overview.Unread().size()) << ")</a>";
  out << "</nav></header>\n<main>\n";
}

void Cards(const ClassOverview& overview, const ClassFigures& f, size_t items, BufferedOutput& out) {
  const size_t learners = overview.Learners().size();
  out << "<section class=\"cards\">";
  Card(out, N(learners), learners == 1 ? "learner" : "learners");
  Card(out, N(f.Exercises.size()), f.Exercises.size() == 1 ? "exercise in the reports" : "exercises in the reports");
  Card(out, N(f.Results), "results stored");
  // One decimal, and 0.0 for an empty class to avoid dividing by zero: 7 results over 2 learners
  // shows 3.5.
  char average[32];
  std::snprintf(average, sizeof average, "%.1f",
                learners == 0 ? 0.0 : static_cast<double>(f.Results) / static_cast<double>(learners));
  Card(out, average, "results per learner");
  // items counts rehearsal groups, so "Huis" and "huis" are one word here.
  Card(out, N(items), "words on rehearsal lists");
  Card(out, N(overview.Unread().size()), "files not read", !overview.Unread().empty());
  out << "</section>\n";
  if (!overview.Unread().empty()) {
    // A few are named here, where the page is opened; all of them, with the reason, below.
    const std::vector<UnreadFile>& unread = overview.Unread();
    out << "<p class=\"alert\">" << Counted(unread.size(), "file was", "files were") << " not counted";
    // Up to five unread files are named inline by file name and problem. With six or more, only
    // the count and the link are given.
    if (unread.size() <= kNamedAtTop) {
      for (size_t i = 0; i < unread.size(); ++i) {
        out << (i == 0 ? ": " : ", ") << "<b>" << PathHtml(FileName(unread[i].Path)) << "</b> ("
            << ReportProblemName(unread[i].Problem) << ")";
      }
    }
    out << ". See <a href=\"#unread\">files not read</a>.</p>\n";
  }
}

void LearnerTable(const ClassOverview& overview, const ClassFigures& f, BufferedOutput& out) {
  out << "<h2 id=\"learners\">Learners <small>by report keys</small></h2>\n";
  if (overview.Learners().empty()) {
    out << "<p class=\"empty\">No report could be read.</p>\n";
    return;
  }
  out << "<table class=\"wide learners\"><thead><tr><th>Learner</th><th class=\"num\">Exercises done</th>"
      << "<th class=\"num\">Results</th><th class=\"num\">Results per exercise</th><th>Last activity</th>"
      << "<th class=\"num\">Rehearsal list</th><th>Report file</th></tr></thead>\n<tbody>\n";
  // At least 1, so the bar width never divides by zero. With no exercises at all, each learner
  // shows 0 of 0 and a 0% bar.
  const size_t all = std::max<size_t>(f.Exercises.size(), 1);
  for (const Learner& l : overview.Learners()) {
    const size_t done = l.Exercises.size(), results = overview.Results(l);
    // A fixed mark for a learner with no exercise. Otherwise one decimal: 7 results over 3
    // exercises gives 2.3.
    char perExercise[32] = "\xE2\x80\x93";
    if (done > 0)
      std::snprintf(perExercise, sizeof perExercise, "%.1f", static_cast<double>(results) / static_cast<double>(done));
    // Bar width in whole percent, rounded down: 3 of 7 gives 300 / 7 = 42%.
    out << "<tr><td>" << LearnerName(l) << "</td><td class=\"num\">" << N(done) << " of " << N(f.Exercises.size())
        << "<span class=\"done\"><i style=\"width:" << N(done * 100 / all) << "%\"></i></span></td><td class=\"num\">"
        << N(results) << "</td><td class=\"num\">" << perExercise << "</td><td>" << StampText(l.LastActivity)
        << "</td><td class=\"num\">" << Counted(l.Rehearsal.size(), "item", "items") << "</td><td>" << FileCell(l.Path)
        << "</td></tr>\n";
  }
  out << "</tbody></table>\n";
}

std::string GridCell(const StoredExercise* e) {
  if (e == nullptr) return "<td class=\"r0\" title=\"not done\">\xC2\xB7</td>";
  // Classes r1 to r5 pick the shade. Results above five share r5 while the cell still shows the
  // real count: 8 results is r5 with the text 8.
  const uint32_t shade = std::min<uint32_t>(e->Results, 5);
  return "<td class=\"r" + N(shade) + "\" title=\"" + Counted(e->Results, "result", "results") + ", newest " +
         StampText(e->Newest) + "\">" + N(e->Results) + "</td>";
}

// Six entries, read by the legend loop for shades 0 to 5.
const char* const kShades[] = {"var(--gap)", "#e3eefa", "#c3daf3", "#93bde8", "#5b97d6", "#2f6fb5"};

void Grid(const ClassOverview& overview, const ClassFigures& f, BufferedOutput& out) {
  out << "<h2 id=\"grid\">Who did which exercise <small>number of results kept (at most five); a gap is an "
         "exercise not done</small></h2>\n";
  if (overview.Learners().empty() || f.Exercises.empty()) {
    out << "<p class=\"empty\">No results stored yet.</p>\n";
    return;
  }
  out << "<div class=\"scroll\"><table class=\"grid\"><thead><tr><th class=\"corner\">Learner</th>";
  for (const std::string& ex : f.Exercises)
    out << "<th class=\"ex\" title=\"" << HtmlText(ex) << "\"><div>" << Shortened(ex, 30) << "</div></th>";
  out << "</tr></thead>\n<tbody>\n";
  for (const Learner& l : overview.Learners()) {
    out << "<tr><th title=\"" << HtmlText(l.Key2) << "\">" << Shortened(l.Key1, 40) << "</th>";
    // Maps each base to its exercise for this row. The views point into the overview's texts,
    // which outlive the row.
    std::map<std::string_view, const StoredExercise*> own;
    for (const StoredExercise& e : l.Exercises) own.emplace(overview.Text(e.Base), &e);
    for (const std::string& ex : f.Exercises) {
      const auto found = own.find(ex);
      out << GridCell(found == own.end() ? nullptr : found->second);
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n<tfoot><tr><th>Learners who did it</th>";
  // at() finds every base, since Gather counted each learner's bases.
  for (const std::string& ex : f.Exercises) out << "<td>" << N(f.LearnersPerExercise.at(ex)) << "</td>";
  out << "</tr></tfoot></table></div>\n<div class=\"legend\">";
  for (size_t shade = 0; shade <= 5; ++shade) {
    out << "<span><i style=\"background:" << kShades[shade] << "\"></i>"
        << (shade == 0 ? std::string("not done") : Counted(shade, "result", "results")) << "</span>";
  }
  out << "</div>\n";
}

void Chart(const ClassOverview& overview, const std::vector<RankedItem>& items, BufferedOutput& out) {
  const size_t learners = overview.Learners().size();
  out << "<h2 id=\"rehearsal\">Words the class must practise <small>rehearsal list items by how many learners "
         "have them</small></h2>\n";
  if (items.empty()) {
    out << "<p class=\"empty\">No rehearsal list holds an item.</p>\n";
    return;
  }
  // At most kChartItems bars; a note below tells about the rest.
  const size_t shown = std::min(items.size(), kChartItems);
  // Ranked most first, so the front sets the full bar length.
  const size_t most = items.front().Learners;
  // SVG units: 26 a row, labels ending 10 before x = 320, bars up to 460 long, 880 wide in all.
  constexpr size_t kRow = 26, kLabel = 320, kBars = 460, kWidth = 880;
  const std::string height = N(shown * kRow + 8);
  out << "<div class=\"chart\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << N(kWidth) << "\" height=\""
      << height << "\" viewBox=\"0 0 " << N(kWidth) << " " << height
      << "\" role=\"img\" aria-label=\"Rehearsal items by number of learners\" font-size=\"13\">\n";
  for (size_t i = 0; i < shown; ++i) {
    const RankedItem& item = items[i];
    // Row i starts at y = 26 i + 4; the bar sits 4 lower and the text baseline 17 lower.
    const size_t y = i * kRow + 4;
    // Every bar at least 2 units long, so that the fewest still show one.
    const size_t bar = std::max<size_t>(2, kBars * item.Learners / most);
    const std::string text = ItemText(overview.Text(item.Item));
    const std::string baseline = N(y + 17);
    out << "<g><title>" << HtmlText(text) << ": " << Counted(item.Learners, "learner", "learners") << "</title>"
        << "<text x=\"26\" y=\"" << baseline << "\" text-anchor=\"end\" fill=\"#9aa5b1\">" << N(i + 1)
        << "</text><text x=\"" << N(kLabel - 10) << "\" y=\"" << baseline << "\" text-anchor=\"end\" fill=\"#1f2933\">"
        << Shortened(text, 46) << "</text><rect x=\"" << N(kLabel) << "\" y=\"" << N(y + 4) << "\" width=\"" << N(bar)
        << "\" height=\"18\" rx=\"3\" fill=\"#2f6fb5\" fill-opacity=\""
        << (i < 3    ? "1"
            : i < 10 ? "0.8"
                     : "0.6")
        << "\"/><text x=\"" << N(kLabel + bar + 8) << "\" y=\"" << baseline << "\" fill=\"#52606d\">"
        << N(item.Learners) << " of " << N(learners) << "</text></g>\n";
  }
  out << "</svg></div>\n";
  // items[shown] is the first item left out, and the ranking bounds all the others by its count.
  if (items.size() > shown) {
    out << "<p class=\"note\">" << Counted(items.size() - shown, "more item is", "more items are")
        << " on the lists, each of at most " << Counted(items[shown].Learners, "learner", "learners") << ".</p>\n";
  }
}

// Five marks: the done ones plain, the rest inside <s>. With more than five results, five marks
// and a plus; 2 results gives two plain and three struck.
std::string Dots(uint32_t results) {
  if (results > 5) return "<span class=\"dots\">\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F+</span>";
  std::string dots = "<span class=\"dots\">";
  for (uint32_t i = 0; i < results; ++i) dots += "\xE2\x97\x8F";
  dots += "<s>";
  for (uint32_t i = results; i < 5; ++i) dots += "\xE2\x97\x8F";
  return dots + "</s></span>";
}

void LearnerDetails(const ClassOverview& overview, const Learner& l, BufferedOutput& out) {
  out << "<section class=\"learner\"><h3>" << HtmlText(l.Key1) << " <span class=\"key2\" style=\"display:inline\">"
      << HtmlText(l.Key2) << "</span></h3><p class=\"meta\">" << PathHtml(l.Path) << " \xC2\xB7 last activity "
      << (l.LastActivity ? StampText(l.LastActivity) : "unknown") << " \xC2\xB7 "
      << Counted(l.Exercises.size(), "exercise", "exercises") << ", "
      << Counted(overview.Results(l), "result", "results")
      << " \xC2\xB7 rehearsal list: " << Counted(l.Rehearsal.size(), "item", "items") << "</p>\n";
  if (!l.Exercises.empty()) {
    out << "<table><colgroup><col class=\"c-ex\"><col class=\"c-res\"><col class=\"c-date\"><col class=\"c-size\">"
        << "<col></colgroup><thead><tr><th>Exercise</th><th>Results</th><th>Newest result</th>"
        << "<th class=\"num\">Size</th><th>First line of the newest</th></tr></thead><tbody>\n";
    for (const StoredExercise& e : l.Exercises) {
      out << "<tr><td>" << HtmlText(overview.Text(e.Base)) << "</td><td>" << Dots(e.Results) << " " << N(e.Results)
          << "</td><td>" << StampText(e.Newest) << "</td><td class=\"num\">" << tools::ShortByteSize(e.NewestSize)
          << "</td><td>";
      // Checked first: a result that is not text says so even when its line length is 0.
      if (!e.NewestIsText)
        out << "<span class=\"none\">not text</span>";
      else if (e.LineLength == 0)
        out << "<span class=\"none\">empty line</span>";
      else
        out << "<span class=\"line\">" << HtmlText(overview.FirstLine(e)) << "</span>";
      out << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
  }
  if (!l.Rehearsal.empty()) {
    out << "<div class=\"chips\">";
    for (TextId item : l.Rehearsal) out << "<span>" << HtmlText(ItemText(overview.Text(item))) << "</span>";
    out << "</div>\n";
  }
  out << "</section>\n";
}

void Details(const ClassOverview& overview, BufferedOutput& out) {
  out << "<h2 id=\"details\">Each learner's exercises <small>the newest result of each exercise</small></h2>\n";
  if (overview.Learners().empty()) out << "<p class=\"empty\">No report could be read.</p>\n";
  for (const Learner& l : overview.Learners()) LearnerDetails(overview, l, out);
}

void UnreadFiles(const ClassOverview& overview, BufferedOutput& out) {
  out << "<h2 id=\"unread\">Files not read <small>not counted above</small></h2>\n";
  if (overview.Unread().empty()) {
    out << "<p class=\"empty\">Every file was read.</p>\n";
    return;
  }
  out << "<table class=\"wide\"><thead><tr><th>File</th><th>Why</th><th>What was found</th></tr></thead><tbody>\n";
  for (const UnreadFile& u : overview.Unread()) {
    out << "<tr><td class=\"file\">" << PathHtml(u.Path) << "</td><td><span class=\"badge"
        << (u.Problem == ReportProblem::SameKeys ? " same" : "") << "\">" << ReportProblemName(u.Problem)
        << "</span></td><td>";
    // SameKeys rows name the newer file in place of Why, which Add leaves empty for them.
    if (u.Problem == ReportProblem::SameKeys)
      out << "the same report keys as " << PathHtml(u.NewerPath) << ", which is newer and counts";
    else
      out << HtmlText(u.Why);
    out << "</td></tr>\n";
  }
  out << "</tbody></table>\n";
  // The inspector hint appears only when at least one file is Damaged.
  const bool damaged = std::any_of(overview.Unread().begin(), overview.Unread().end(),
                                   [](const UnreadFile& u) { return u.Problem == ReportProblem::Damaged; });
  if (damaged) {
    out << "<p class=\"note\">What is whole in a damaged report can still be listed and saved with the report "
           "inspector: <code>report_inspector --extract-all --to FOLDER REPORT.qrvlrpt</code>.</p>\n";
  }
}

}  // namespace

bool WritePage(const ClassOverview& overview, const PageFacts& facts, BufferedOutput& out) {
  // Computed once before writing: the cards need the item count, and the chart needs the ranking.
  const ClassFigures f = Gather(overview);
  const std::vector<RankedItem> items = overview.RankRehearsal();
  Header(overview, facts, out);
  Cards(overview, f, items.size(), out);
  LearnerTable(overview, f, out);
  Grid(overview, f, out);
  Chart(overview, items, out);
  Details(overview, out);
  UnreadFiles(overview, out);
  out << "</main>\n</body>\n</html>\n";
  // Sends what is left in the buffer. It is false if the sink refused any piece along the way.
  return out.Flush();
}

bool WriteTable(const ClassOverview& overview, BufferedOutput& out) {
  // Three fixed bytes go before the header row, and every row ends in CR LF.
  out << "\xEF\xBB\xBF"
      << "Key 1,Key 2,Report file,Exercise,Results,Newest result,Newest size (bytes),First line of the newest,"
         "Last activity,Rehearsal list items\r\n";
  for (const Learner& l : overview.Learners()) {
    // The learner's columns repeat on each of its rows, one row per exercise. ShownText or
    // ShownPath is applied before CsvField.
    const std::string learner =
        CsvField(ShownText(l.Key1)) + "," + CsvField(ShownText(l.Key2)) + "," + CsvField(ShownPath(l.Path)) + ",";
    const std::string tail = "," + StampText(l.LastActivity) + "," + N(l.Rehearsal.size()) + "\r\n";
    // A learner with no exercises still gets one row, with its five exercise columns left empty.
    if (l.Exercises.empty()) out << learner << ",,,," << tail;
    for (const StoredExercise& e : l.Exercises) {
      // The first line is given only for text results; otherwise that field stays empty, where the
      // page writes "not text".
      out << learner << CsvField(ShownText(overview.Text(e.Base))) << "," << N(e.Results) << "," << StampText(e.Newest)
          << "," << N(e.NewestSize) << "," << (e.NewestIsText ? CsvField(ShownText(overview.FirstLine(e))) : "")
          << tail;
    }
  }
  return out.Flush();
}

}  // namespace qrvl::classoverview

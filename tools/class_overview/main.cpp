// class_overview: the saved reports of a class as one page and one table.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClassOverview.h"
#include "OverviewPage.h"
#include "OverviewText.h"
#include "ReportSearch.h"
#include "ToolCommandLine.h"
#include "ToolFiles.h"
#include "lexicon/ReportArchive.h"

using namespace qrvl::classoverview;
namespace tools = qrvl::tools;

namespace {

// 2, a wrong command line, is every tool's (tools::kExitUsage).
enum ExitCode { kAllRead = 0, kSomeNotRead = 1, kNotWritten = 3 };

// A report is held in memory while it is read, one at a time. The starter
// rewrites its archive whole on every change, so a learner's report stays
// far below this; a larger file is listed, not read.
constexpr uint64_t kLargestReport = uint64_t{16} << 20;

// The exit codes it lists must match ExitCode and the runner's 2, and its 16 MiB is
// kLargestReport.
const char kHelp[] =
    "Usage: class_overview REPORT-OR-FOLDER... -o OVERVIEW.html [--csv OVERVIEW.csv]\n"
    "                      [--overwrite] [--password TEXT]\n"
    "\n"
    "Makes one page of a class's saved Quorvel reports (.qrvlrpt): who did which\n"
    "exercises and when, how often each was redone, and which words the class\n"
    "keeps putting on its rehearsal lists. A folder is searched, with its\n"
    "sub-folders, for files ending in .qrvlrpt; a file is read whatever its name.\n"
    "\n"
    "Of each report it reads the two report keys (the archive comment), the\n"
    "directory and the rehearsal list; of each exercise's newest result only\n"
    "its first line. The result files are not extracted.\n"
    "\n"
    "  -o FILE          the page: one HTML file with everything in it (no script,\n"
    "                   no files beside it), for the browser and for print (A4)\n"
    "  --csv FILE       also a table: one row per learner and exercise, CSV (RFC\n"
    "                   4180) in UTF-8 with a byte order mark\n"
    "  --overwrite      replace existing output files\n"
    "  --password TEXT  the report password (default: the starter's)\n"
    "  -h, --help       this text\n"
    "\n"
    "A file that cannot be counted is listed on the page and here with the\n"
    "reason: not a report, damaged, wrong password, cannot be read, or the same\n"
    "report keys as a newer file (which counts). Reports are read one at a\n"
    "time, files of at most 16 MiB. The outputs are written under temporary\n"
    "names and take their names when complete.\n"
    "\n"
    "Exit codes: 0 written, every report found was read; 1 written, but some\n"
    "files were not counted, or no report was found; 2 wrong command line, or\n"
    "an output exists (without --overwrite) or is a folder; 3 an output cannot\n"
    "be written.\n";

constexpr tools::Tool kTool{"class_overview", kHelp};

// An empty Table means no CSV was asked for; Password holds the starter's until --password
// replaces it.
struct Options {
  std::vector<std::string> Inputs;
  std::string Page;
  std::string Table;
  bool Overwrite = false;
  std::string Password{qrvl::lexicon::kReportPassword};
};

// Whether the output may be written there, and why not.
tools::Outcome<> OutputAllowed(const std::string& path, bool overwrite) {
  // A link is treated like a file and is replaced only with --overwrite; folders and other kinds
  // get the shared description below.
  const tools::PathState there = tools::Examine(path);
  switch (there.Kind) {
    case tools::PathKind::Missing: return tools::Done();
    case tools::PathKind::File:
    case tools::PathKind::Link:
      if (overwrite) return tools::Done();
      return tools::Fail(path + " exists (--overwrite replaces it)");
    case tools::PathKind::Folder:
    case tools::PathKind::Other:
    case tools::PathKind::Unknown: break;
  }
  return tools::Fail(path + " " + tools::DescribeNonFile(there));
}

tools::Outcome<> ParseOptions(tools::Arguments& args, Options& o) {
  while (args.Next()) {
    if (args.Is("--overwrite")) {
      o.Overwrite = true;
    } else if (args.Is("-o") || args.Is("--csv") || args.Is("--password")) {
      std::string v;
      // An option given without a value, or with an empty one, fails; the ternary below picks the
      // field by the same option names.
      if (!args.TakeValue(v) || v.empty()) return tools::Fail(args.Current() + " needs a value");
      (args.Is("-o") ? o.Page : args.Is("--csv") ? o.Table : o.Password) = v;
    } else if (args.IsOption()) {
      return args.Unknown();
    } else {
      o.Inputs.push_back(args.Current());
    }
  }
  // Reports may still turn up missing later; this only checks that something was named.
  if (o.Inputs.empty()) return tools::Fail("no report or folder given");
  if (o.Page.empty()) return tools::Fail("-o OVERVIEW.html is needed");
  // Page is non-empty here, so this catches only the same path given to both -o and --csv.
  if (o.Page == o.Table) return tools::Fail("the page and the table cannot be one file");
  // Each output given is checked while parsing; an empty Table is skipped.
  for (const std::string& output : {o.Page, o.Table}) {
    if (output.empty()) continue;
    if (tools::Outcome<> allowed = OutputAllowed(output, o.Overwrite); !allowed) return allowed;
  }
  return tools::Done();
}

// Seconds on the file clock, or 0 when the time cannot be read; the tests show ClassOverview using
// it to choose between same-key reports whose activity is equal.
int64_t FileTime(const std::string& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  return ec ? 0 : std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  // The buffer stays empty text if localtime fails; the 16 characters of the format fit in 32.
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

// Every report, one at a time.
ClassOverview ReadClass(const FoundReports& found, const std::string& password) {
  ClassOverview overview;
  // Files the search already refused are handed over before any report is read.
  for (const UnreadFile& u : found.Problems) overview.AddUnread(u.Path, u.Problem, u.Why);
  for (const std::string& path : found.Reports) {
    // Each report's bytes go when it has been read: only one is held at a time.
    const tools::Outcome<std::vector<uint8_t>> bytes = tools::ReadRegularFile(path, kLargestReport);
    // A file over kLargestReport, or one that cannot be read, becomes Unreadable with the reader's
    // message; any readable file goes to Add, even when its summary carries a problem.
    if (bytes)
      overview.Add(path, FileTime(path), ReadReportSummary(*bytes, password));
    else
      overview.AddUnread(path, ReportProblem::Unreadable, bytes.Message());
  }
  // Finish follows the last Add; the tests call it before reading Learners, Unread or the
  // rankings.
  overview.Finish();
  return overview;
}

// Written whole under a temporary name, to take the output's name when all
// the outputs are complete.
template <typename Write>
tools::Outcome<std::unique_ptr<tools::PartFile>> WriteOutput(const std::string& path, Write write) {
  // A failure from Create is returned as this output's failure.
  tools::Outcome<std::unique_ptr<tools::PartFile>> created = tools::PartFile::Create(path);
  if (!created) return created;
  std::unique_ptr<tools::PartFile> part = std::move(created).Value();
  // The lambda returns the part file's Write result, so a failed write reaches the writer.
  BufferedOutput out([&part](std::span<const uint8_t> piece) { return part->Write(piece); });
  // Returning without Commit means the output's name is not taken.
  if (!write(out)) return tools::Fail("cannot write " + part->Path());
  // A failing Close also fails this output, before any Commit is tried.
  if (const tools::Outcome<> closed = part->Close(); !closed) return closed.Failure();
  return part;
}

// The page and, when asked for, the table, written whole before either takes its name.
tools::Outcome<> WriteOutputs(const Options& o, const ClassOverview& overview, const PageFacts& facts) {
  // The page is written and closed before the table is begun.
  tools::Outcome<std::unique_ptr<tools::PartFile>> page =
      WriteOutput(o.Page, [&](BufferedOutput& out) { return WritePage(overview, facts, out); });
  if (!page) return page.Failure();
  // An empty pointer stands for no table; it is a success, so the check below fails only a table
  // that was asked for and could not be written.
  tools::Outcome<std::unique_ptr<tools::PartFile>> table = std::unique_ptr<tools::PartFile>();
  if (!o.Table.empty()) table = WriteOutput(o.Table, [&](BufferedOutput& out) { return WriteTable(overview, out); });
  if (!table) return table.Failure();
  // Commits begin only once both outputs are complete, the page first.
  if (tools::Outcome<> committed = (*page)->Commit(o.Overwrite); !committed) return committed;
  if (*table) return (*table)->Commit(o.Overwrite);
  return tools::Done();
}

int Overview(const Options& o) {
  const FoundReports found = FindReports(o.Inputs);
  const ClassOverview overview = ReadClass(found, o.Password);
  // The count is every report file found, including those that are later not counted.
  const PageFacts facts{Now(), found.Reports.size()};
  // A write failure exits with kNotWritten before anything is printed about the reports.
  if (const tools::Outcome<> written = WriteOutputs(o, overview, facts); !written)
    return kTool.Fail(kNotWritten, written.Message());

  for (const UnreadFile& u : overview.Unread()) {
    // A SameKeys entry names the newer file that counts instead of showing Why; every other reason
    // goes through ShownText, which its tests show turning the bytes into UTF-8 and control bytes
    // into \xNN.
    const std::string reason = u.Problem == ReportProblem::SameKeys
                                   ? "the same report keys as " + u.NewerPath + ", which is newer and counts"
                                   : ShownText(u.Why);
    std::printf("not counted: %s: %s: %s\n", u.Path.c_str(), ReportProblemName(u.Problem), reason.c_str());
  }
  // For example, counted(1, ...) gives "1 learner" and counted(3, ...) gives "3 learners".
  const auto counted = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::printf("class_overview: %s from %s, %zu not counted; wrote %s%s%s\n",
              counted(overview.Learners().size(), "learner", "learners").c_str(),
              counted(found.Reports.size(), "report file", "report files").c_str(), overview.Unread().size(),
              o.Page.c_str(), o.Table.empty() ? "" : " and ", o.Table.c_str());
  // Exit 0 needs both no uncounted file and at least one learner, so a class with no report found
  // exits 1, as the help states.
  return overview.Unread().empty() && !overview.Learners().empty() ? kAllRead : kSomeNotRead;
}

}  // namespace

// Parsing and the work both go through the shared tool runner, which owns the usage exit code.
int main(int argc, char** argv) { return kTool.Main(argc, argv, ParseOptions, Overview); }

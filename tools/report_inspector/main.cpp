// report_inspector: lists, checks and unpacks a saved report (.qrvlrpt).
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ReportInspection.h"
#include "ReportListing.h"
#include "ReportRules.h"
#include "ToolCommandLine.h"
#include "ToolFiles.h"
#include "lexicon/ReportArchive.h"
#include "text/AnsiText.h"

using namespace qrvl::reportinspector;
namespace tools = qrvl::tools;

namespace {

// 2, a wrong command line, is every tool's (tools::kExitUsage).
enum ExitCode { kGood = 0, kProblems = 1, kCannotOpen = 3 };

// The report is held in memory while it is read. The starter rewrites its
// archive whole on every change, so a real report is a small fraction of this.
constexpr uint64_t kLargestReport = uint64_t{512} << 20;

const char kHelp[] =
    "Usage: report_inspector [--password TEXT] [--verify] REPORT.qrvlrpt\n"
    "       report_inspector [--password TEXT] (--extract NAME ... | --extract-all)\n"
    "                        --to FOLDER [--overwrite] REPORT.qrvlrpt\n"
    "\n"
    "Opens a saved Quorvel report (a copy of the starter's report archive) with\n"
    "the report password, or with the one given by --password.\n"
    "\n"
    "Without options it lists the report keys from the archive comment, the\n"
    "rehearsal list, and the stored result files grouped by base, each with its\n"
    "size and whether its data decrypts and matches its CRC; then every problem.\n"
    "\n"
    "  --verify        list nothing, check the whole report: every entry decrypts\n"
    "                  and matches its CRC, the comment holds the two keys, the\n"
    "                  names are rehearsal.txt and base_N with at most five per\n"
    "                  base, every entry is encrypted. One line per problem.\n"
    "  --extract NAME  write that entry into FOLDER as a file of the same name\n"
    "                  (may be given more than once)\n"
    "  --extract-all   write every entry that can be read into FOLDER\n"
    "  --to FOLDER     where extracted entries go (an existing folder)\n"
    "  --overwrite     replace files of the same name in FOLDER\n"
    "  --password TEXT the report password (default: the starter's)\n"
    "  -h, --help      this text\n"
    "\n"
    "A damaged report is read as far as it goes: a copy cut short, whose\n"
    "directory is gone, still gives the entries that lie wholly in it.\n"
    "Entries that overlap, and local headers that disagree with the directory,\n"
    "make a report damaged. Only regular files of at most 512 MiB are read.\n"
    "\n"
    "An extracted file is written under a temporary name of its own beside the\n"
    "target and takes the target's name only when its data matched its CRC; an\n"
    "existing file is replaced only with --overwrite, a folder never.\n"
    "\n"
    "Every way shows the report's problems, one line each, and a summary line.\n"
    "\n"
    "Exit codes: 0 the report is sound (and every entry asked for was extracted);\n"
    "1 problems were found, or an entry could not be extracted; 2 wrong command\n"
    "line; 3 the report cannot be opened (missing, unreadable, no zip archive) or\n"
    "an extracted file cannot be written.\n";

constexpr tools::Tool kTool{"report_inspector", kHelp};

// Filled by ParseOptions, then only read. Report is the single positional argument.
struct Options {
  // Starts as the starter's own report password and is replaced by --password.
  std::string Password{qrvl::lexicon::kReportPassword};
  bool Verify = false;
  // Names in command-line order, with repeats kept; Extract looks each one up on its own.
  std::vector<std::string> Extract;
  bool ExtractAll = false;
  std::string To;
  bool Overwrite = false;
  std::string Report;
};

// Done, or what is wrong with the command line.
tools::Outcome<> ParseOptions(tools::Arguments& args, Options& o) {
  // Positional arguments are gathered first, so that exactly one can be demanded once every option
  // has been seen.
  std::vector<std::string> paths;
  while (args.Next()) {
    if (args.Is("--verify")) {
      o.Verify = true;
    } else if (args.Is("--extract-all")) {
      o.ExtractAll = true;
    } else if (args.Is("--overwrite")) {
      o.Overwrite = true;
    } else if (args.Is("--password") || args.Is("--to") || args.Is("--extract")) {
      std::string v;
      if (!args.TakeValue(v)) return tools::Fail(args.Current() + " needs a value");
      if (args.Is("--password")) o.Password = v;
      if (args.Is("--to")) o.To = v;
      if (args.Is("--extract")) o.Extract.push_back(v);
    } else if (args.IsOption()) {
      return args.Unknown();
    } else {
      paths.push_back(args.Current());
    }
  }
  // Zero paths and two paths both fail here; an unknown option has already failed inside the loop.
  if (paths.size() != 1) return tools::Fail("one report file is needed");
  o.Report = paths[0];
  // "--extract a --to out r.qrvlrpt" passes. "--to out r.qrvlrpt" fails because nothing is
  // extracted. "--verify --extract-all --to out r.qrvlrpt" fails at the last check. "--verify
  // r.qrvlrpt" passes.
  const bool extracting = o.ExtractAll || !o.Extract.empty();
  if (extracting && o.To.empty()) return tools::Fail("--extract and --extract-all need --to FOLDER");
  if (!extracting && (!o.To.empty() || o.Overwrite))
    return tools::Fail("--to and --overwrite go with --extract or --extract-all");
  if (extracting && (o.Verify || (o.ExtractAll && !o.Extract.empty())))
    return tools::Fail("--verify, --extract and --extract-all do not go together");
  return tools::Done();
}

// Where an entry goes, and whether it may go there: the reason why not is printed.
bool MayWrite(const std::string& name, const std::string& path, const Options& o) {
  // A missing path may be written, and a file or link only with --overwrite. A folder, another
  // kind or a path that cannot be examined is never written, and each refusal prints its own line.
  const tools::PathState there = tools::Examine(path);
  switch (there.Kind) {
    case tools::PathKind::Missing: return true;
    case tools::PathKind::File:
    case tools::PathKind::Link:
      if (o.Overwrite) return true;
      std::printf("not extracted: %s: %s exists (--overwrite replaces it)\n", name.c_str(), path.c_str());
      return false;
    case tools::PathKind::Folder:
    case tools::PathKind::Other:
    case tools::PathKind::Unknown: break;
  }
  // Only a file is ever replaced.
  std::printf("not extracted: %s: %s %s\n", name.c_str(), path.c_str(), tools::DescribeNonFile(there).c_str());
  return false;
}

// kGood when written; the reason why not is printed.
int ExtractOne(const ReportInspection& r, size_t index, const Options& o, std::set<std::string>& written) {
  // The checks run from the cheapest to the one that touches the disk: entry error, safe name,
  // repeat ignoring case, then the target's state. Only after all four is a part file created.
  const InspectedEntry& e = r.Entries[index];
  const std::string name = Quoted(e.Entry.Name);
  if (e.Error != qrvl::zip::ZipError::None) {
    std::printf("not extracted: %s: %s\n", name.c_str(), EntryErrorText(e.Error));
    return kProblems;
  }
  if (!IsSafeFileName(e.Entry.Name)) {
    std::printf("not extracted: %s is no safe file name\n", name.c_str());
    return kProblems;
  }
  // Names that differ only in letter case are one file on Windows.
  if (!written.insert(qrvl::text::UpperAscii(e.Entry.Name)).second) {
    std::printf("not extracted: %s: a file of that name was extracted already\n", name.c_str());
    return kProblems;
  }
  const std::string path = tools::InFolder(o.To, e.Entry.Name);
  if (!MayWrite(name, path, o)) return kProblems;
  // Streamed from the archive into a file of its own beside the target,
  // which takes the target's name only when the data matched its CRC.
  tools::Outcome<std::unique_ptr<tools::PartFile>> created = tools::PartFile::Create(path);
  if (!created) return kTool.Fail(kCannotOpen, created.Message());
  const std::unique_ptr<tools::PartFile> part = std::move(created).Value();
  const qrvl::zip::ZipError error =
      ExtractEntry(r, index, [&part](std::span<const uint8_t> piece) { return part->Write(piece); });
  // OutputFailed means the part file's Write refused a piece. If Close also fails, its own message
  // is shown; otherwise a plain "cannot write" with the part file's path.
  if (error == qrvl::zip::ZipError::OutputFailed) {
    const tools::Outcome<> closed = part->Close();
    return kTool.Fail(kCannotOpen, closed ? "cannot write " + part->Path() : closed.Message());
  }
  // Any other error, such as data that does not match its CRC, returns before Commit, so the part
  // file never takes the target's name.
  if (error != qrvl::zip::ZipError::None) {
    std::printf("not extracted: %s: %s\n", name.c_str(), EntryErrorText(error));
    return kProblems;
  }
  // Commit gets the Overwrite flag, the same rule MayWrite checked before any byte was written.
  if (const tools::Outcome<> committed = part->Commit(o.Overwrite); !committed)
    return kTool.Fail(kCannotOpen, committed.Message());
  std::printf("extracted: %s (%s bytes) to %s\n", name.c_str(), std::to_string(e.Entry.UncompressedSize).c_str(),
              path.c_str());
  return kGood;
}

// Every entry asked for is tried, even after one fails, so a single run reports every failure.
int Extract(const ReportInspection& r, const Options& o) {
  std::set<std::string> written;
  int result = kGood;
  // The result only gets worse: kCannotOpen always wins, and kProblems replaces only kGood.
  // kProblems, kCannotOpen, kGood gives 3; kCannotOpen followed by kProblems stays 3.
  const auto worse = [&result](int code) {
    if (code == kCannotOpen || (code == kProblems && result == kGood)) result = code;
  };
  // Every index is tried, repeats included; a repeated name is refused by the written set after
  // its first copy.
  if (o.ExtractAll) {
    for (size_t i = 0; i < r.Entries.size(); ++i) worse(ExtractOne(r, i, o, written));
    if (r.Entries.empty()) std::printf("the report holds no entries\n");
    return result;
  }
  for (const std::string& wanted : o.Extract) {
    // The first of that name that reads, else the first of that name.
    std::optional<size_t> found;
    // The first match is kept, and replaced only while the kept one has an error. Entries of that
    // name at 2 (unreadable), 5 and 7 (both readable) give 5.
    for (size_t i = 0; i < r.Entries.size(); ++i) {
      if (r.Entries[i].Entry.Name == wanted && (!found || r.Entries[*found].Error != qrvl::zip::ZipError::None))
        found = i;
    }
    if (!found) {
      std::printf("not extracted: %s: the report has no such entry\n", Quoted(wanted).c_str());
      worse(kProblems);
    } else {
      worse(ExtractOne(r, *found, o, written));
    }
  }
  return result;
}

// The problems and the summary line; kProblems when there are any.
int Problems(const ReportInspection& r, const ReportContents& contents) {
  // Problems are printed in VerifyReport's order. The summary picks the plural, for example "1
  // problem found" and "3 problems found".
  const std::vector<std::string> problems = VerifyReport(r, contents);
  for (const std::string& p : problems) std::printf("problem: %s\n", p.c_str());
  if (problems.empty()) {
    std::printf("summary: the report is sound\n");
    return kGood;
  }
  std::printf("summary: %s problem%s found\n", std::to_string(problems.size()).c_str(),
              problems.size() == 1 ? "" : "s");
  return kProblems;
}

int Inspect(const Options& o) {
  // The whole file is read into memory, with kLargestReport passed as the limit; a failed read
  // ends here with kCannotOpen.
  const tools::Outcome<std::vector<uint8_t>> bytes = tools::ReadInputFile(o.Report, kLargestReport);
  if (!bytes) return kTool.Fail(kCannotOpen, bytes.Message());
  const ReportInspection r = InspectReport(*bytes, o.Password);
  // Nothing is listed or extracted from bytes that are no zip archive, and this exits with 3
  // rather than 1.
  if (r.State == ArchiveState::Unreadable)
    return kTool.Fail(kCannotOpen, o.Report + " is no report: not a zip archive");
  std::printf("report: %s\n", o.Report.c_str());
  const ReportContents contents = SortEntries(r);
  // Extraction comes first, so its lines precede the problems and the summary; `contents` points
  // into r, which lives until the return.
  if (!o.Extract.empty() || o.ExtractAll) {
    // What was rescued from a damaged report is told with the damage.
    const int extracted = Extract(r, o);
    const int problems = Problems(r, contents);
    // A failed extraction decides the exit code; only when every entry asked for was written do
    // the report's problems decide it.
    return extracted == kGood ? problems : extracted;
  }
  // --verify leaves out the listing and prints only the problems and the summary.
  if (!o.Verify) std::fputs(FormatListing(r, contents).c_str(), stdout);
  return Problems(r, contents);
}

}  // namespace

// ParseOptions and Inspect are handed to the shared tool entry point together with this tool's
// name and help text.
int main(int argc, char** argv) { return kTool.Main(argc, argv, ParseOptions, Inspect); }

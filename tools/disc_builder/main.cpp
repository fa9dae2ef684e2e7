// disc_builder: makes the image of a course disc, checked before it is written.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Autorun.h"
#include "DiscLabel.h"
#include "DiscLayout.h"
#include "DiscValidator.h"
#include "HostProgram.h"
#include "StopSignal.h"
#include "IsoImage.h"
#include "ToolCommandLine.h"
#include "ToolFiles.h"
#include "text/AnsiText.h"

using namespace qrvl::discbuilder;
namespace dv = qrvl::discvalidator;
namespace fs = std::filesystem;
namespace tools = qrvl::tools;

namespace {

// 2, a wrong command line, is every tool's (tools::kExitUsage); a signal
// ends the build with 128 + its number, as a shell reports it.
enum ExitCode { kWritten = 0, kNotGood = 1, kCannotReadOrWrite = 3 };

// The exit codes listed here are the ones Build and WriteImage return.
const char kHelp[] =
    "Usage: disc_builder COURSE-FOLDER --label LABEL --start START.EXE\n"
    "                    [--installer INSTALLER.EXE] -o DISC.iso\n"
    "                    [--date SECONDS] [--force] [--overwrite] [--dry-run] [--quiet]\n"
    "\n"
    "Makes the image of a Quorvel course disc: an ISO 9660 image with Joliet\n"
    "names (the long mixed-case names Windows shows), written by xorriso. On the\n"
    "disc: START.EXE as \\Start.exe at the root, INSTALLER.EXE as\n"
    "\\QuorvelPlayerInstaller.exe when given, the course folder as it stands, and\n"
    "\\autorun.inf (open=Start.exe, icon=Start.exe,0, label= the title of the\n"
    "disc's layout profile) unless the course has one, which is then checked and\n"
    "kept.\n"
    "\n"
    "LABEL is the volume label, which selects the starter's layout profile: at\n"
    "most 16 characters of A to Z, 0 to 9 and \"_\" (lower case is upper-cased).\n"
    "A label that is not accepted by the starter, or has no layout row of its\n"
    "own, gives a warning naming the profile row the disc gets.\n"
    "\n"
    "Before anything is written, what goes on the disc is checked with the disc\n"
    "validator's checks, and the image's size against a 700 MB CD (a warning\n"
    "above 650 MB). With an error no image is written.\n"
    "\n"
    "Options:\n"
    "  --label LABEL      the disc's volume label\n"
    "  --start FILE       the starter's 32-bit release build\n"
    "  --installer FILE   the player installer's 32-bit release build\n"
    "  -o, --output FILE  the image to write (not inside the course folder)\n"
    "  --date SECONDS     every time stamp of the image, in seconds since 1970\n"
    "                     (UTC); without it SOURCE_DATE_EPOCH, else now. The same\n"
    "                     inputs and time give a byte-identical image.\n"
    "  --force            write the image even when the checks found errors\n"
    "  --overwrite        replace an existing image file\n"
    "  --dry-run          check and tell the size, write nothing\n"
    "  --quiet            print only errors, warnings and the summary\n"
    "  -h, --help         this text\n"
    "\n"
    "The image is written as DISC.iso.part and renamed when complete: a failed\n"
    "or interrupted build leaves no image. On a terminal a progress line shows\n"
    "how far the writing is.\n"
    "\n"
    "Exit codes: 0 the image is written (or, with --dry-run, would be); 1 the\n"
    "checks found errors: no image written; 2 wrong command line (a label that\n"
    "cannot be, an output inside the course or one that exists); 3 an input\n"
    "cannot be read or the image cannot be written; 128+N ended by signal N.\n";

constexpr tools::Tool kTool{"disc_builder", kHelp};

// Filled by ParseOptions. Installer and Date stay empty when not given, and the four flags start
// off.
struct Options {
  std::string Course;
  std::string Label;
  std::string Start;
  std::optional<std::string> Installer;
  std::string Output;
  std::optional<int64_t> Date;
  bool Force = false;
  bool Overwrite = false;
  bool DryRun = false;
  bool Quiet = false;
};

// Seconds since 1970 up to the year 2999, the range of ISO 9660 dates.
std::optional<int64_t> ParseEpoch(const std::string& text) {
  // At most 11 digits keeps stoll within int64_t, and digits only means no sign, space or exponent
  // gets through, so "" and "-1" are both refused.
  if (text.empty() || text.size() > 11 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int64_t value = std::stoll(text);
  // Values past the year 2999 are refused because ISO 9660 dates cannot hold them.
  if (value > 32503679999) return std::nullopt;
  return value;
}

tools::Outcome<> ParseOptions(tools::Arguments& args, Options& o) {
  std::string date;
  // Each argument is matched against the options. Anything that is not an option is the course
  // folder, and a second such argument is refused.
  while (args.Next()) {
    std::string* value = nullptr;
    if (args.Is("--label")) value = &o.Label;
    if (args.Is("--start")) value = &o.Start;
    if (args.Is("-o") || args.Is("--output")) value = &o.Output;
    if (args.Is("--date")) value = &date;
    if (args.Is("--installer")) {
      // emplace makes Installer present before its value is taken, so TakeValue has a string to
      // write into.
      o.Installer.emplace();
      value = &*o.Installer;
    }
    if (value != nullptr) {
      if (!args.TakeValue(*value)) return tools::Fail(args.Current() + " needs a value");
    } else if (args.Is("--force")) {
      o.Force = true;
    } else if (args.Is("--overwrite")) {
      o.Overwrite = true;
    } else if (args.Is("--dry-run")) {
      o.DryRun = true;
    } else if (args.Is("--quiet")) {
      o.Quiet = true;
    } else if (args.IsOption()) {
      return args.Unknown();
    } else if (!o.Course.empty()) {
      return tools::Fail("one course folder only");
    } else {
      o.Course = args.Current();
    }
  }
  if (o.Course.empty()) return tools::Fail("the course folder is missing");
  if (o.Label.empty()) return tools::Fail("--label is missing");
  if (o.Start.empty()) return tools::Fail("--start is missing (the starter's 32-bit release build)");
  if (o.Output.empty()) return tools::Fail("-o is missing (the image to write)");
  // An empty date string means --date was not given; a given one is checked only after all
  // arguments are read.
  if (!date.empty()) {
    o.Date = ParseEpoch(date);
    if (!o.Date) return tools::Fail("--date needs seconds since 1970 (a whole number up to the year 2999)");
  }
  return tools::Done();
}

// Done when the output may be written; else why not.
tools::Outcome<> OutputAllowed(const Options& o) {
  std::error_code ec;
  // weakly_canonical resolves the parts that exist, so "course/../course/x.iso", or a link into
  // the course, compares as lying below the course.
  const fs::path course = fs::weakly_canonical(o.Course, ec);
  const fs::path output = fs::weakly_canonical(o.Output, ec);
  // A path below the course folder would put the image on its own disc.
  const auto mismatch = std::mismatch(course.begin(), course.end(), output.begin(), output.end());
  // Every part of the course path matched the start of the output path, as with "/c/course" and
  // "/c/course/d.iso". A shorter output path never gets here.
  if (mismatch.first == course.end())
    return tools::Fail("the image " + o.Output + " would lie inside the course folder");
  if (fs::is_directory(o.Output, ec)) return tools::Fail(o.Output + " is a folder");
  // symlink_status makes a dangling link count as existing, so it too needs --overwrite.
  if (!o.Overwrite && fs::exists(fs::symlink_status(o.Output, ec)))
    return tools::Fail(o.Output + " exists (--overwrite replaces it)");
  return tools::Done();
}

// Order: --date, then a usable SOURCE_DATE_EPOCH, then the current time. `from` names the source
// for the report.
int64_t TimeStamps(const Options& o, std::string& from) {
  if (o.Date) {
    from = "--date";
    return *o.Date;
  }
  if (const char* env = std::getenv("SOURCE_DATE_EPOCH"); env != nullptr && *env != '\0') {
    if (const auto value = ParseEpoch(env)) {
      from = "SOURCE_DATE_EPOCH";
      return *value;
    }
    // An unusable SOURCE_DATE_EPOCH is reported but does not stop the build.
    std::fprintf(stderr, "disc_builder: SOURCE_DATE_EPOCH is not seconds since 1970: the time is now\n");
  }
  from = "now (give --date or SOURCE_DATE_EPOCH for a reproducible image)";
  return static_cast<int64_t>(std::time(nullptr));
}

// Done when the program given (`what`) is a file that can be read; else
// the line that says why not.
tools::Outcome<> ProgramReadable(const std::string& path, const char* what) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return tools::Done();
  return tools::Fail(std::string("cannot read ") + what + " " + path +
                     (fs::exists(path, ec) ? ": it is not a file" : ": there is no such file"));
}

// The starter, the installer and the autorun file at the root.
void PutRootFiles(const Options& o, DiscLayout& layout, const fs::path& scratch, const std::string& title,
                  dv::Findings& out) {
  std::string replaced;
  // Put first removes any course entry at the starter's disc path in any letter case, and
  // `replaced` names that entry for the warning.
  layout.Put(dv::kDiscStarter, o.Start, &replaced);
  if (!replaced.empty()) out.Warning("the course's own " + replaced + " is replaced by " + o.Start);
  if (o.Installer) {
    replaced.clear();
    layout.Put(dv::kDiscInstaller, *o.Installer, &replaced);
    if (!replaced.empty()) out.Warning("the course's own " + replaced + " is replaced by " + *o.Installer);
  }
  // A course autorun file is found letter case aside and kept as it is; the validator checks it
  // with the rest.
  if (const auto own = layout.Find(dv::kDiscAutorun)) {
    out.Info("the course's own " + *own + " is kept (checked below)");
    return;
  }
  const fs::path autorun = scratch / "autorun.inf";
  const std::string text = dv::MakeAutorun(title);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (!tools::WriteWholeFile(autorun.string(), bytes, true)) {
    out.Error("cannot write the autorun file in " + scratch.string());
    return;
  }
  // The generated file lives in the scratch folder, which must last until the image has been
  // written.
  layout.Put(dv::kDiscAutorun, autorun);
  out.Info(std::string(dv::kDiscAutorun) + " added: open=Start.exe, icon=Start.exe,0, label=" + title);
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

void CheckSize(uint64_t bytes, dv::Findings& out) {
  // Sectors are counted by truncation. The prediction is already a multiple of 2048, so nothing is
  // lost.
  const uint64_t sectors = bytes / kSectorBytes;
  const std::string size =
      std::to_string(bytes) + " bytes (" + Megabytes(bytes) + ", " + std::to_string(sectors) + " sectors)";
  // 700,000,000 bytes are 341,796 sectors: above 333000 but not above 360000, so a warning rather
  // than an error.
  if (sectors > kCd700Sectors) {
    out.Error("the image of " + size + " does not fit on a 700 MB CD (" + std::to_string(kCd700Sectors) + " sectors)");
  } else if (sectors > kCd650Sectors) {
    out.Warning("the image of " + size + " does not fit on a 650 MB CD (" + std::to_string(kCd650Sectors) +
                " sectors): it needs a 700 MB disc");
  } else {
    out.Info("the image will be " + size);
  }
}

void Print(const dv::Findings& found, bool quiet) {
  for (const dv::Finding& f : found.List()) {
    // --quiet drops only the info lines; errors and warnings still print.
    if (quiet && f.Level == dv::Severity::Info) continue;
    std::printf("%s\n", dv::FormatFinding(f).c_str());
  }
  std::fflush(stdout);
}

int WriteImage(const Options& o, const IsoImage& image) {
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int shown = -1;
  const auto progress = [&](double percent) {
    // Prints only when stderr is a terminal and the whole percent has changed, so logs get no
    // carriage-return lines.
    if (!terminal || static_cast<int>(percent) == shown) return;
    shown = static_cast<int>(percent);
    std::fprintf(stderr, "\rdisc_builder: writing %s: %3d%%", o.Output.c_str(), shown);
  };
  const auto started = std::chrono::steady_clock::now();
  const IsoImage::WriteResult r = image.Write(o.Output, o.Overwrite, &tools::gStopSignal, progress);
  // Ends the progress line so later output starts on a fresh line.
  if (terminal && shown >= 0) std::fprintf(stderr, "\n");
  if (r.Result == IsoImage::WriteEnd::Interrupted) {
    // The message is printed, but the exit code comes from the signal that was caught, not from
    // Fail.
    kTool.Fail(0, "interrupted: no image written");
    return tools::StopExitCode();
  }
  if (r.Result == IsoImage::WriteEnd::Failed)
    return kTool.Fail(kCannotReadOrWrite, "cannot write " + o.Output + ": " + r.Why + " (no image written)");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("disc_builder: wrote %s: %llu bytes in %.1f s\n", o.Output.c_str(),
              static_cast<unsigned long long>(r.Bytes), seconds);
  return kWritten;
}

int Build(const Options& o) {
  // Signals are caught first, so a stop at any later point sets gStopSignal for Write.
  tools::CatchStopSignals();
  const tools::Outcome<DiscLabel> checked = CheckDiscLabel(o.Label);
  // Command-line faults such as the label or the output exit with 2, and unreadable programs with
  // 3; both happen before any scratch folder exists.
  if (!checked) return kTool.Fail(tools::kExitUsage, checked.Message());
  const DiscLabel& label = *checked;
  if (const tools::Outcome<> allowed = OutputAllowed(o); !allowed)
    return kTool.Fail(tools::kExitUsage, allowed.Message());
  tools::Outcome<> programs = ProgramReadable(o.Start, "the starter");
  if (programs && o.Installer) programs = ProgramReadable(*o.Installer, "the installer");
  if (!programs) return kTool.Fail(kCannotReadOrWrite, programs.Message());
  tools::ScratchFolder scratch;
  if (!scratch.Made()) return kTool.Fail(kCannotReadOrWrite, "no temporary folder");

  dv::Findings found;
  if (label.UpperCased) found.Info("the label \"" + o.Label + "\" is upper-cased to \"" + label.Label + "\"");
  // The label findings go into `found` first, and that list is later moved into the validator's
  // report, so all findings print together.
  CheckLabelForStarter(label.Label, found);
  std::string dateFrom;
  const int64_t epoch = TimeStamps(o, dateFrom);
  // substr(0, 14) drops the hundredths, so epoch 0 shows as "19700101000000".
  found.Info("time stamps: " + IsoImage::TimeString(epoch).substr(0, 14) + " UTC, from " + dateFrom);
  DiscLayout layout;
  if (const tools::Outcome<> added = layout.AddCourse(o.Course, found); !added)
    return kTool.Fail(kCannotReadOrWrite, "cannot read the course folder " + o.Course + ": " + added.Message());
  // The generated autorun label is the title of the profile this label selects.
  PutRootFiles(o, layout, scratch.Path(), std::string(ProfileOfLabel(label.Label).Title), found);

  dv::VolumeInfo volume;
  volume.Label = label.Label;
  volume.OnCdRom = true;
  volume.Source = "the disc's label";
  // The checks read the layout after every Put, so they see the same root files the image will
  // hold.
  dv::DiscReport report = dv::ValidateWholeDisc(layout, nullptr, volume, std::move(found));
  dv::CheckNamesForJoliet(layout.Paths(), report.Found);

  // The image is built from the same layout that was checked, so what was checked is what gets
  // written.
  const IsoImage image(layout, {label.Label, epoch}, scratch.Path());
  const tools::Outcome<uint64_t> predicted = image.PredictSize();
  // The size is predicted before errors decide anything, so the report always includes it.
  if (!predicted) return kTool.Fail(kCannotReadOrWrite, "cannot lay out the image: " + predicted.Message());
  CheckSize(*predicted, report.Found);
  Print(report.Found, o.Quiet);
  std::printf("%s\n", dv::SummaryLine(report.Found, report.StarterRefuses).c_str());
  // Errors stop the build unless --force is given; a dry run with errors also ends here, with 1.
  if (!report.Found.Good() && !o.Force) {
    std::printf("disc_builder: no image written: the checks found errors (--force writes it all the same)\n");
    return kNotGood;
  }
  if (o.DryRun) {
    std::printf("disc_builder: --dry-run: no image written\n");
    // Reached with no errors, or with errors under --force, in which case it still returns 1.
    return report.Found.Good() ? kWritten : kNotGood;
  }
  if (!report.Found.Good()) std::printf("disc_builder: --force: writing the image despite the errors\n");
  // Flushing stdout before writing puts the report ahead of the progress line on stderr.
  std::fflush(stdout);
  return WriteImage(o, image);
}

}  // namespace

int main(int argc, char** argv) { return kTool.Main(argc, argv, ParseOptions, Build); }

// disc_validator: tells whether the starter will start and serve from a
// course's content root.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "DiscValidator.h"
#include "ToolCommandLine.h"
#include "ToolFiles.h"

#ifdef _WIN32
#include <io.h>

#include "WinDisc.h"
#else
#include <unistd.h>

#include "DiscImage.h"
#include "FolderDiscFiles.h"
#endif

using namespace qrvl::discvalidator;
namespace tools = qrvl::tools;

namespace {

// 2, a wrong command line, is every tool's (tools::kExitUsage).
enum ExitCode { kGood = 0, kNotGood = 1, kCannotRead = 3 };

// The platform parts are chosen at compile time: the disc-image form, how pictures are checked and
// what --label replaces.
const char kHelp[] =
    "Usage: disc_validator [--label TEXT] [--quiet] FOLDER-OR-DRIVE\n"
#ifndef _WIN32
    "       disc_validator [--quiet] DISC.iso\n"
#endif
    "\n"
    "Tells whether the Quorvel starter will start and serve from FOLDER-OR-DRIVE,\n"
    "the content root of a course disc or of a copy of one. It checks:\n"
    "  - the eleven files the starter requires before it starts;\n"
    "  - \\UI\\texts\\UI.txt and the lines the starter reads from it (3 to 17);\n"
    "  - every picture of the menu and the about window: it can be shown, and\n"
    "    the hot spots and menu items fit the start and menu pictures;\n"
    "  - the lexicon table \\Lexicon\\Lexicon.DBF: its fields, every record's\n"
    "    three answer texts (unscrambled), every memo block of its memo file;\n"
    "  - the layout profile the disc's volume label selects.\n"
#ifndef _WIN32
    "A disc image (DISC.iso) is read as Windows reads the disc: its Joliet\n"
    "names and volume label. Its folders are checked first (names such as\n"
    "\"..\" or with separators or control characters, folders that loop, run\n"
    "too deep or lie beyond its end, files beyond its end or declaring more\n"
    "than it holds); only a sound image has its files read, through libarchive,\n"
    "straight from the image: nothing is extracted. Besides the checks above\n"
    "it checks the labels and the profile row they select,\n"
    "\\autorun.inf (its open= names a 32-bit Windows program on the disc), the\n"
    "programs at the root with the player components they carry and their\n"
    "versions, and the names the starter needs that ISO 9660 or Joliet changed.\n"
#endif
#ifdef _WIN32
    "Pictures are decoded with the Windows Imaging Component, as the starter\n"
    "decodes them. The volume label is read from the volume that holds the\n"
    "folder.\n"
#else
    "There is no picture decoder here: the JPEG files' structure is checked\n"
    "byte by byte instead (markers, frame size, scan, end marker). Names are\n"
    "found whatever their letter case, as on Windows.\n"
#endif
    "\n"
    "Options:\n"
    "  --label TEXT  the disc's volume label, taken as that of a CD-ROM"
#ifdef _WIN32
    "\n                (instead of the label of the folder's volume)\n"
#else
    "\n                (without it the label is not known: the default layout)\n"
#endif
    "  --quiet       print only errors, warnings and the summary\n"
    "  -h, --help    this text\n"
    "\n"
    "Output: one line per finding, beginning \"error:\", \"warning:\" or \"info:\",\n"
    "then a summary line.\n"
    "\n"
    "Exit codes: 0 the disc is good (no errors); 1 it is not; 2 wrong command\n"
    "line; 3 the folder cannot be read, or the file is no ISO 9660 image\n"
    "(one line: \"disc_validator: cannot read the disc image FILE: it is not an\n"
    "ISO 9660 image\").\n";

// The name and help text handed to the shared tool code; Main and Fail below go through it.
constexpr tools::Tool kTool{"disc_validator", kHelp};

// The root as the starter holds it: no separator at the end ("D:", not "D:\").
std::string ContentRoot(std::string folder) {
  while (folder.size() > 1 && tools::IsPathSeparator(folder.back())) folder.pop_back();
  // The loop leaves a lone separator. Cleared, the root is "", and content paths appended to it
  // (each begins with a separator) name files at the file system's root. The POSIX folder reader
  // below turns "" back into "/".
  if (folder.size() == 1 && tools::IsPathSeparator(folder[0])) folder.clear();  // the file system's root
  return folder;
}

// Label is set only by --label; Folder is the single argument that is not an option.
struct Options {
  std::optional<std::string> Label;
  bool Quiet = false;
  std::string Folder;
};

// Done, or what is wrong with the command line.
tools::Outcome<> ParseOptions(tools::Arguments& args, Options& options) {
  bool haveFolder = false;
  // Options and the folder may come in any order; a second folder is refused.
  while (args.Next()) {
    if (args.Is("--label")) {
      std::string label;
      if (!args.TakeValue(label)) return tools::Fail("--label needs the label");
      options.Label = label;
    } else if (args.Is("--quiet")) {
      options.Quiet = true;
    } else if (args.IsOption()) {
      return args.Unknown();
    } else if (haveFolder) {
      return tools::Fail("one folder or drive only");
    } else {
      options.Folder = args.Current();
      haveFolder = true;
    }
  }
  // An empty argument counts as no folder.
  if (!haveFolder || options.Folder.empty()) return tools::Fail("the folder or drive to check is missing");
#ifndef _WIN32
  std::error_code ec;
  // A disc image carries its own label, so --label is refused for a regular file. With the
  // error_code overload, a failing check does not throw: the path is then taken as not a file.
  if (options.Label && std::filesystem::is_regular_file(options.Folder, ec))
    return tools::Fail("--label is for a folder: a disc image has its own label");
#endif
  return tools::Done();
}

// On a terminal, a line on stderr that tells how far the lexicon check has
// come, rewritten in place a few times a second and wiped at the end; a large
// table takes a while. Nothing when the output goes elsewhere.
Progress TerminalProgress() {
#ifdef _WIN32
  const bool terminal = ::_isatty(::_fileno(stderr)) != 0;
#else
  const bool terminal = ::isatty(::fileno(stderr)) != 0;
#endif
  if (!terminal) return {};
  using Clock = std::chrono::steady_clock;
  // The lambda keeps its own state: `last` is when the line was last written, `shown` whether one
  // was ever written.
  return [shown = false, last = Clock::now()](size_t done, size_t total) mutable {
    const Clock::time_point now = Clock::now();
    // Updates within 200 ms of the last are dropped, but the final call (done == total) always
    // passes, so the line gets wiped.
    if (done < total && now - last < std::chrono::milliseconds(200)) return;
    last = now;
    if (done < total) {
      std::fprintf(stderr, "\rchecking the lexicon: %zu of %zu records", done, total);
      shown = true;
    } else if (shown) {
      // Sixty spaces overwrite the progress line and a second CR returns to its start. Nothing is
      // written when no line was ever shown.
      std::fprintf(stderr, "\r%60s\r", "");
    }
    std::fflush(stderr);
  };
}

int Report(const DiscReport& report, bool quiet) {
  for (const Finding& f : report.Found.List()) {
    // --quiet drops only info findings; errors, warnings and the summary always print.
    if (quiet && f.Level == Severity::Info) continue;
    std::printf("%s\n", FormatFinding(f).c_str());
  }
  std::printf("%s\n", SummaryLine(report.Found, report.StarterRefuses).c_str());
  // Good() alone decides between exit codes 0 and 1; StarterRefuses only shapes the summary line.
  return report.Found.Good() ? kGood : kNotGood;
}

// A label from the command line is taken as a CD-ROM's, whatever drive the folder is on.
VolumeInfo GivenLabel(const std::string& label) {
  VolumeInfo v;
  v.Label = label;
  v.OnCdRom = true;
  v.Source = "given with --label";
  return v;
}

int Validate(const Options& options) {
  const std::string root = ContentRoot(options.Folder);
#ifdef _WIN32
  // A folder that cannot be listed ends the run with exit code 3, before any check.
  if (const tools::Outcome<> readable = CanReadFolder(root); !readable)
    return kTool.Fail(kCannotRead, "cannot read " + options.Folder + ": " + readable.Message());
  WinDiscFiles files(root);
  WicPictureDecoder decoder(root);
  // --label replaces the label read from the folder's volume.
  const VolumeInfo volume = options.Label ? GivenLabel(*options.Label) : ReadVolumeInfo(root);
  PictureDecoder* pictures = &decoder;
#else
  std::error_code ec;
  // A regular file is taken as a disc image and validated by ValidateDiscImage. If it cannot be
  // read as one, the run also exits with 3.
  if (std::filesystem::is_regular_file(options.Folder, ec)) {
    const tools::Outcome<DiscReport> report = ValidateDiscImage(ImageSource{options.Folder, {}});
    if (!report)
      return kTool.Fail(kCannotRead, "cannot read the disc image " + options.Folder + ": " + report.Message());
    // The heading is printed only once the image was read, so a failure leaves just the single
    // line the help describes.
    std::printf("disc_validator: checking the disc image %s\n", options.Folder.c_str());
    return Report(*report, options.Quiet);
  }
  // The empty root from ContentRoot stands for the file system's root here.
  FolderDiscFiles files(root.empty() ? std::filesystem::path("/") : std::filesystem::path(root));
  if (const tools::Outcome<> readable = files.CanRead(); !readable)
    return kTool.Fail(kCannotRead, "cannot read " + options.Folder + ": " + readable.Message());
  // A folder here has no volume label the starter would see: --label tells it.
  const VolumeInfo volume = options.Label ? GivenLabel(*options.Label) : VolumeInfo();
  // There is no decoder on this platform. By the help text, the JPEG structure is checked byte by
  // byte instead.
  PictureDecoder* pictures = nullptr;
#endif
  std::printf("disc_validator: checking %s\n", options.Folder.c_str());
  // Findings go to stdout; the progress made here writes only to stderr.
  return Report(ValidateDisc(files, pictures, volume, TerminalProgress()), options.Quiet);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // libarchive gives Joliet's names in the locale's character set: UTF-8.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
#endif
  // A wrong command line ends with the shared usage exit code 2 (tools::kExitUsage). Otherwise
  // Validate's result is the exit code.
  return kTool.Main(argc, argv, ParseOptions, Validate);
}

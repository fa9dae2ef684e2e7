// disc_extract: a disc image's files into a new folder, for the disc preview.
#include <clocale>
#include <cstdio>
#include <string>

#include "ByteSize.h"
#include "ImageExtract.h"
#include "StopSignal.h"
#include "ToolCommandLine.h"
#include "text/AnsiText.h"

using namespace qrvl::discvalidator;
namespace tools = qrvl::tools;

namespace {

// 2, a wrong command line, is every tool's (tools::kExitUsage).
enum ExitCode { kDone = 0, kCannotRead = 3, kUntrusted = 4, kNoRoom = 5, kFailed = 6 };

// The exit codes described here are the values of ExitCode, plus 128+N from tools::StopExitCode.
const char kHelp[] =
    "Usage: disc_extract DISC.iso FOLDER\n"
    "       disc_extract --label DISC.iso\n"
    "\n"
    "Writes the files of the disc image DISC.iso into FOLDER, a folder that it\n"
    "makes (it must not exist yet), under the names Windows reads: the Joliet\n"
    "names, or the ISO 9660 names on an image without Joliet. Rock Ridge links\n"
    "and special files are left out.\n"
    "\n"
    "The image's folders are checked first, as disc_validator checks them:\n"
    "an image with names that leave their folder (\"..\", separators), folders\n"
    "that loop or lie beyond its end, or files that declare more than it holds\n"
    "is not extracted. Nothing is written outside FOLDER, no link is followed,\n"
    "and no more is written than the image's size and 64 MiB. On any failure,\n"
    "and when interrupted, FOLDER is removed again.\n"
    "\n"
    "--label prints the volume label Windows shows (the Joliet one when there\n"
    "is one) on one line, control characters written as \\xNN.\n"
    "\n"
    "Exit codes: 0 extracted (or the label printed); 2 wrong command line;\n"
    "3 the file is no ISO 9660 image or cannot be read; 4 the image's records\n"
    "cannot be trusted (nothing extracted); 5 no room: the budget or the disk\n"
    "ran out; 6 the folder cannot be made or written, or the reader failed;\n"
    "128+N ended by signal N (SIGINT, SIGTERM, SIGHUP).\n";

constexpr tools::Tool kTool{"disc_extract", kHelp};

// Folder stays empty in --label mode.
struct Options {
  bool Label = false;
  std::string Image;
  std::string Folder;
};

// Non-option arguments are collected in order, and --label may stand anywhere among them. With
// --label exactly one name is taken; without it exactly two are. For example, "disc_extract a.iso"
// fails with "the folder to extract into is missing", and three names fail with "one disc image
// and one folder only".
tools::Outcome<> ParseOptions(tools::Arguments& args, Options& options) {
  std::vector<std::string> names;
  while (args.Next()) {
    if (args.Is("--label")) {
      options.Label = true;
    } else if (args.IsOption()) {
      return args.Unknown();
    } else {
      names.push_back(args.Current());
    }
  }
  // The empty check on names[0] catches an explicit empty argument given as the image.
  if (names.empty() || names[0].empty()) return tools::Fail("the disc image is missing");
  if (options.Label && names.size() != 1) return tools::Fail("--label takes the disc image only");
  if (!options.Label && names.size() != 2)
    return tools::Fail(names.size() < 2 ? "the folder to extract into is missing"
                                        : "one disc image and one folder only");
  options.Image = names[0];
  if (!options.Label) options.Folder = names[1];
  return tools::Done();
}

// Info findings are dropped; warnings and errors go to stderr, each prefixed with the tool's name.
void PrintFindings(const Findings& found) {
  for (const Finding& f : found.List()) {
    if (f.Level != Severity::Info) std::fprintf(stderr, "disc_extract: %s\n", FormatFinding(f).c_str());
  }
}

// Only surveys the image's records and never extracts. A failure at either step, opening or
// surveying, exits with kCannotRead.
int PrintLabel(const Options& o) {
  const tools::Outcome<ImageBytes> bytes = ImageBytes::Open(ImageSource{o.Image, {}});
  if (!bytes) return kTool.Fail(kCannotRead, "cannot read the disc image " + o.Image + ": " + bytes.Message());
  Findings found;
  // The findings the survey records are not printed here; only whether the survey succeeded
  // matters.
  const tools::Outcome<ImageSurvey> survey = SurveyImage(*bytes, found);
  if (!survey) return kTool.Fail(kCannotRead, "cannot read the disc image " + o.Image + ": " + survey.Message());
  // Control bytes are escaped as \xNN so the label always fits on one line.
  std::printf("%s\n", qrvl::text::EscapeControlBytes(survey->Label()).c_str());
  return kDone;
}

int Extract(const Options& o) {
  if (o.Label) return PrintLabel(o);
  // Signals are caught before extraction so that ExtractImage can watch gStopSignal and remove the
  // folder. The --label path returns before this point and never catches them.
  tools::CatchStopSignals();
  Extraction x;
  const ExtractOutcome outcome = ExtractImage(ImageSource{o.Image, {}}, o.Folder, &tools::gStopSignal, x);
  // Findings are printed before the outcome is judged, so warnings appear even when extraction
  // fails.
  PrintFindings(x.Found);
  const std::string image = "the disc image " + o.Image;
  switch (outcome) {
    case ExtractOutcome::Done: break;
    case ExtractOutcome::NotAnImage: return kTool.Fail(kCannotRead, "cannot read " + image + ": " + x.Why);
    case ExtractOutcome::Untrusted: return kTool.Fail(kUntrusted, "will not extract " + image + ": " + x.Why);
    case ExtractOutcome::NoRoom: return kTool.Fail(kNoRoom, "no room to extract " + image + ": " + x.Why);
    case ExtractOutcome::Failed: return kTool.Fail(kFailed, "cannot extract " + image + ": " + x.Why);
    case ExtractOutcome::Interrupted:
      // The return value of this call is discarded; the exit code comes from StopExitCode.
      kTool.Fail(0, "interrupted: " + o.Folder + " removed");
      return tools::StopExitCode();
  }
  // The counts are cast to unsigned long long to match %llu, whatever their own types are.
  std::printf("disc_extract: %llu files in %llu folders, %s, into %s", static_cast<unsigned long long>(x.Files),
              static_cast<unsigned long long>(x.Folders), tools::ByteSize(x.Bytes).c_str(), o.Folder.c_str());
  if (x.LeftOut > 0) std::printf(" (%llu links or special files left out)", static_cast<unsigned long long>(x.LeftOut));
  std::printf("\n");
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  // libarchive gives Joliet's names in the locale's character set: UTF-8.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  return kTool.Main(argc, argv, ParseOptions, Extract);
}

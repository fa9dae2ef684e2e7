// The course's UI text file: the starter reads the lines menu/UiLines.h names, and a line
// that is not there shows as an empty message, caption or button.
#include <algorithm>
#include <vector>

#include "Checks.h"
#include "UiTextScan.h"
#include "menu/UiLines.h"
#include "startup/StartupRules.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

using menu::kFirstUiLineRead;
using menu::kLastUiLineRead;
using menu::kUiLineUses;
using menu::LineNumber;
using menu::UiLineUse;

std::string Lines(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// Chooses the noun by the count: "1 line", "0 lines", "2 bytes".
std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void CheckLinesRead(const UiTextScan& scan, const std::string& path, Findings& out) {
  const uint64_t count = scan.LineCount();
  out.Info(path + " has " + Counted(count, "line", "lines") + " (" + Counted(scan.Size(), "byte", "bytes") +
           "); the starter reads " + Lines(kFirstUiLineRead, kLastUiLineRead));
  if (count <= kLastUiLineRead) {
    const int first = std::max(static_cast<int>(count), kFirstUiLineRead);
    std::string uses;
    for (const UiLineUse& u : kUiLineUses) {
      if (LineNumber(u.Line) < first) continue;
      uses += (uses.empty() ? "" : "; ") + std::to_string(LineNumber(u.Line)) + ": " + std::string(u.Use);
    }
    out.Error(path + " ends before line " + std::to_string(kLastUiLineRead) + ": " + Lines(first, kLastUiLineRead) +
              " will be empty (" + uses + ")");
  }
  for (const UiLineUse& u : kUiLineUses) {
    const int line = LineNumber(u.Line);
    // Only lines that are present are warned about here; absent ones are already in the single
    // error above.
    if (static_cast<uint64_t>(line) < count && !scan.HasText(line))
      out.Warning(path + " line " + std::to_string(line) + " is empty: " + std::string(u.Use) + " shows no text");
  }
}

// Why the file could not be read as text: what stands there instead.
std::string NotReadable(DiscFiles& files, const std::string& path) {
  const PathState state = files.Examine(path);
  switch (state.What) {
    case PathState::Folder: return " is a folder, not a file";
    case PathState::NotAFile: return " is no file but a device, pipe or socket";
    case PathState::Unreachable: return " cannot be reached: " + state.Why;
    // A path now seen as a file still reads "is missing", the answer ReadPieces already gave.
    case PathState::File:
    case PathState::Missing: break;
  }
  return " is missing";
}

}  // namespace

void CheckUiTexts(DiscFiles& files, Findings& out) {
  const std::string path(startup::kUiTextFile);
  constexpr const char* kConsequence =
      ": the starter shows an error as its menu window is created, then loads no pictures and no layout, and "
      "every course text is empty";
  // Only the lines the starter reads are kept, whatever the file's size.
  UiTextScan scan;
  // The file is streamed through the scan, so it is never held whole. Missing and Unreadable each
  // end the check with a single error.
  switch (files.ReadPieces(path, [&scan](std::span<const uint8_t> piece) { scan.Feed(piece); })) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: out.Error(path + NotReadable(files, path) + kConsequence); return;
    case ReadResult::Unreadable: out.Error(path + " cannot be read" + kConsequence); return;
  }
  // Must follow the last piece: a last line without a break is only counted here, before any line
  // count is read.
  scan.Finish();
  // Lines after a zero byte were never counted, so the line checks below already see the file as
  // far as the starter reads it.
  if (const std::optional<uint64_t> zero = scan.ZeroAt()) {
    out.Warning(path + " holds a zero byte at byte " + std::to_string(*zero) + ": the starter reads no further");
  }
  CheckLinesRead(scan, path, out);
}

}  // namespace qrvl::discvalidator

// The course's UI text file: the starter reads lines 3 to 17, and a line
// that is not there shows as an empty message, caption or button.
#include <algorithm>
#include <vector>

#include "Checks.h"
#include "menu/UiTextTable.h"
#include "startup/StartupRules.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

struct UiLineUse {
  int Line;
  const char* Use;
};

// Every line the starter reads, and where the user sees it.
constexpr UiLineUse kUiLineUses[] = {
    {3, "the message when no browser is found, first paragraph"},
    {4, "the message when no browser is found, second paragraph"},
    {5, "the question whether to save the report"},
    {6, "the question after a failed report copy, first line"},
    {7, "the question after a failed report copy, second line"},
    {8, "the message for a missing start page"},
    {9, "the question while the player's window is open, first line"},
    {10, "the question while the player's window is open, second line"},
    {11, "the question while the player's window is open, last paragraph"},
    {12, "the message when the browser cannot be started"},
    {13, "the message when a part is already open, first paragraph"},
    {14, "the message when a part is already open, second paragraph"},
    {15, "the caption of the confirmation dialog"},
    {16, "the yes button of the confirmation dialog"},
    {17, "the no button of the confirmation dialog"},
};
constexpr int kFirstLineRead = 3;
constexpr int kLastLineRead = 17;

std::string Lines(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

void CheckLinesRead(const menu::UiTextTable& table, const std::string& path, Findings& out) {
  const int count = static_cast<int>(table.Count());
  out.Info(path + " has " + std::to_string(count) + (count == 1 ? " line" : " lines") + "; the starter reads " +
           Lines(kFirstLineRead, kLastLineRead));
  if (count <= kLastLineRead) {
    const int first = std::max(count, kFirstLineRead);
    std::string uses;
    for (const UiLineUse& u : kUiLineUses) {
      if (u.Line < first) continue;
      uses += (uses.empty() ? "" : "; ") + std::to_string(u.Line) + ": " + u.Use;
    }
    out.Error(path + " ends before line " + std::to_string(kLastLineRead) + ": " + Lines(first, kLastLineRead) +
              " will be empty (" + uses + ")");
  }
  for (const UiLineUse& u : kUiLineUses) {
    if (u.Line < count && text::Trim(table.Text(u.Line)).empty())
      out.Warning(path + " line " + std::to_string(u.Line) + " is empty: " + u.Use + " shows no text");
  }
}

}  // namespace

void CheckUiTexts(DiscFiles& files, Findings& out) {
  const std::string path(startup::kUiTextFile);
  std::vector<uint8_t> bytes;
  switch (files.Read(path, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing:
      out.Error(path +
                " is missing: the starter shows an error as its menu window is created, then loads no "
                "pictures and no layout, and every course text is empty");
      return;
    case ReadResult::Unreadable:
      out.Error(path +
                " cannot be read: the starter shows an error as its menu window is created, then loads "
                "no pictures and no layout, and every course text is empty");
      return;
  }
  const auto nul = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  if (nul != bytes.end()) {
    out.Warning(path + " holds a zero byte at byte " + std::to_string(nul - bytes.begin()) +
                ": the starter reads no further");
  }
  CheckLinesRead(menu::UiTextTable::Parse(bytes), path, out);
}

}  // namespace qrvl::discvalidator

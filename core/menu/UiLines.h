// The lines of the course's UI text file that the starter shows, and where the
// user sees each. One list for the starter, which reads the lines by these
// names, and for the disc validator, which tells a publisher what a missing
// or empty line leaves without text.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace qrvl::menu {

// A line of the UI text file, by its number counted from 0.
enum class UiLine : int {
  NoBrowserFirst = 3,
  NoBrowserSecond = 4,
  SaveReportQuestion = 5,
  CopyFailedFirst = 6,
  CopyFailedSecond = 7,
  PageMissing = 8,
  PlayerOpenFirst = 9,
  PlayerOpenSecond = 10,
  PlayerOpenLast = 11,
  BrowserNotStarted = 12,
  PartOpenFirst = 13,
  PartOpenSecond = 14,
  ConfirmationCaption = 15,
  ConfirmationYes = 16,
  ConfirmationNo = 17,
};

constexpr int LineNumber(UiLine line) { return static_cast<int>(line); }

struct UiLineUse {
  UiLine Line;
  std::string_view Use;
};

// Every line the starter reads, in file order.
inline constexpr UiLineUse kUiLineUses[] = {
    {UiLine::NoBrowserFirst, "the message when no browser is found, first paragraph"},
    {UiLine::NoBrowserSecond, "the message when no browser is found, second paragraph"},
    {UiLine::SaveReportQuestion, "the question whether to save the report"},
    {UiLine::CopyFailedFirst, "the question after a failed report copy, first line"},
    {UiLine::CopyFailedSecond, "the question after a failed report copy, second line"},
    {UiLine::PageMissing, "the message for a missing start page"},
    {UiLine::PlayerOpenFirst, "the question while the player's window is open, first line"},
    {UiLine::PlayerOpenSecond, "the question while the player's window is open, second line"},
    {UiLine::PlayerOpenLast, "the question while the player's window is open, last paragraph"},
    {UiLine::BrowserNotStarted, "the message when the browser cannot be started"},
    {UiLine::PartOpenFirst, "the message when a part is already open, first paragraph"},
    {UiLine::PartOpenSecond, "the message when a part is already open, second paragraph"},
    {UiLine::ConfirmationCaption, "the caption of the confirmation dialog"},
    {UiLine::ConfirmationYes, "the yes button of the confirmation dialog"},
    {UiLine::ConfirmationNo, "the no button of the confirmation dialog"},
};

inline constexpr int kFirstUiLineRead = LineNumber(kUiLineUses[0].Line);
inline constexpr int kLastUiLineRead = LineNumber(kUiLineUses[std::size(kUiLineUses) - 1].Line);

// The list has each line once, in order, without gaps: "lines 3 to 17" is what it says.
constexpr bool UiLinesFollowEachOther() {
  for (size_t i = 0; i < std::size(kUiLineUses); ++i)
    if (LineNumber(kUiLineUses[i].Line) != kFirstUiLineRead + static_cast<int>(i)) return false;
  return true;
}
static_assert(UiLinesFollowEachOther());

}  // namespace qrvl::menu

// A course folder (or an empty one) with Start.exe in it, and what the GUI
// tests of the starter share: its windows and questions, its menu driven with
// real pointer input, and the stand-in browser it opens pages in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MenuPoints.h"
#include "TestSupport.h"
#include "startup/ContentPaths.h"

namespace qrvl::test {

inline constexpr const char* kMainClass = "TMainForm";
inline constexpr const char* kDialogClass = "#32770";
// The starter's yes/no question, its two buttons, and the questions of leaving.
inline constexpr const char* kQuestionClass = "TBevestigingsForm";
inline constexpr POINT kQuestionYes{32 + 36, 131 + 12};
inline constexpr POINT kQuestionNo{208 + 36, 131 + 12};
inline constexpr const char* kSaveQuestion = "Do you want to save your report?";
inline constexpr const char* kCloseQuestion =
    "The course is still open in your browser.\r\nClosing now ends the course.\r\n\r\nDo you really want to close?";
inline constexpr int kFileNameBox = 0x47C;  // the save dialog's file name (cmb13)

// What the menu window of the course at `root` shows: the menu picture with
// the item's picture laid over at its place (none: the bare menu).
Pixels MenuPicture(const std::string& root, const MenuItemOnScreen* item, bool pressed);

// A course folder (or an empty folder) with Start.exe in it.
class StarterWorld : public ::testing::Test {
 protected:
  void MakeCourse(const char* courseVar = "QRVL_DEMO_COURSE");
  std::string InstallStarter(const std::string& folder);
  std::string Exe() { return InstallStarter(world_.Path()); }
  // A course file of the world, given relative to the content root (startup::k...).
  std::string InCourse(std::string_view relative) const;

  // Starts Start.exe in the world (start_); its menu window once shown, null when none came.
  HWND RunStarter();
  // Start.exe started on the course already in the world; its menu window,
  // checked to show the start picture.
  HWND RunAtStartScreen();
  // The course of the variable copied into the world and started as above.
  HWND StartAtStartScreen(const char* courseVar = "QRVL_DEMO_COURSE");
  // Waits until the window shows the course's picture at (x, y), pixel for pixel.
  bool ShowsPicture(HWND main, int x, int y, std::string_view picture);

  // --- The menu, driven as a user drives it.
  // Waits until the whole window shows the menu with the item's picture (none: the bare menu).
  bool ShowsMenuWith(HWND main, const MenuItemOnScreen* item, bool pressed);
  // A click on the start area of row 0's layout; true once the bare menu shows.
  [[nodiscard]] bool ShowMenu(HWND main);
  // The course of the variable started and its menu shown; the menu window.
  HWND GoToMenu(const char* courseVar = "QRVL_DEMO_COURSE");
  // The pointer onto the bare menu picture; true once the highlight is gone.
  // Moves over the highlight reach the menu picture not at all, so the next
  // move must not be sent before this one was seen.
  [[nodiscard]] bool MoveOffTheItems(HWND main);
  // A click on an item, pressed once its highlight shows (pressed before, the
  // button would go down on the bare menu picture). False, and no click, when
  // the highlight does not show.
  [[nodiscard]] bool ClickItem(HWND main, const MenuItemOnScreen& item);
  // The same from the bare menu: a move straight from one highlighted item
  // to another may not reach the menu.
  [[nodiscard]] bool ClickItemFromTheMenu(HWND main, const MenuItemOnScreen& item);

  // --- The stand-in browser: what it is started with lands in its log.
  // Copied into the world (browser_); its path.
  std::string InstallBrowser();
  // The stand-in browser as the program for .html pages, for as long as the result lives.
  struct BrowserForPages {
    ScopedRegistryDefault html;
    ScopedRegistryDefault open;
  };
  [[nodiscard]] BrowserForPages InstallBrowserForPages();
  std::vector<std::string> BrowserStarts() const { return ReadLines(browser_ + ".log"); }
  bool WaitForBrowserStarts(size_t n);

  // --- Messages, questions and the system's dialogs.
  // Closes an error box with its OK button; returns its caption and texts.
  static std::pair<std::string, std::vector<std::string>> AnswerMessageBox(HWND box);
  // The starter's next question; checks its text. Read until it is there: a
  // read is a message to the starter, and on a busy machine one can come back
  // empty when the starter does not answer it within its two seconds.
  HWND Question(const char* text);
  void Answer(HWND question, bool yes);
  void AnswerQuestion(const char* text, bool yes) { Answer(Question(text), yes); }
  // Dialogs of the system (the save dialog, its overwrite prompt), newest first.
  HWND WaitForSystemDialog(HWND besides = nullptr);
  // The file name typed into a save dialog, and OK.
  void ChooseFile(HWND dialog, const std::string& path);

  TempFolder world_;
  std::unique_ptr<ChildProcess> start_;  // the starter a test started; ended before the world goes
  std::string browser_;                  // the stand-in browser, once installed
};

}  // namespace qrvl::test

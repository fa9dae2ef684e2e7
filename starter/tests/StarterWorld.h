// A course folder (or an empty one) with Start.exe in it, and what the GUI
// tests of the starter share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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


// A course folder (or an empty folder) with Start.exe in it.
class StarterWorld : public ::testing::Test {
 protected:
  void MakeCourse(const char* courseVar = "QRVL_DEMO_COURSE") {
    CopyTree(PathFromEnvironment(courseVar), world_.Path());
  }
  std::string InstallStarter(const std::string& folder) {
    const std::string exe = folder + "\\Start.exe";
    EXPECT_TRUE(::CopyFileA(PathFromEnvironment("QRVL_START_EXE").c_str(), exe.c_str(), FALSE));
    return exe;
  }
  std::string Exe() { return InstallStarter(world_.Path()); }
  // A course file of the world, given relative to the content root (startup::k...).
  std::string InCourse(std::string_view relative) const { return startup::ContentPath(world_.Path(), relative); }

  // Starts Start.exe in the world (start_); its menu window once shown, null when none came.
  HWND RunStarter() {
    start_ = std::make_unique<ChildProcess>(Exe(), "", world_.Path());
    return WaitForWindow(start_->Id(), kMainClass);
  }
  // The course of the variable copied into the world and Start.exe started on
  // it; its menu window, checked to show the start picture.
  HWND StartAtStartScreen(const char* courseVar = "QRVL_DEMO_COURSE") {
    MakeCourse(courseVar);
    HWND main = RunStarter();
    EXPECT_NE(main, nullptr);
    if (main) {
      EXPECT_TRUE(ShowsPicture(main, 0, 0, startup::kMainStartPicture));
    }
    return main;
  }
  // Waits until the window shows the course's picture at (x, y), pixel for pixel.
  bool ShowsPicture(HWND main, int x, int y, std::string_view picture) {
    const Pixels expected = LoadPicture(InCourse(picture));
    return WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), x, y, expected) == 0; });
  }

  // Closes an error box with its OK button; returns its caption and texts.
  static std::pair<std::string, std::vector<std::string>> AnswerMessageBox(HWND box) {
    auto texts = ChildTexts(box, "Static");
    const std::string caption = WindowText(box);
    HWND ok = FindChild(box, "Button", "OK");
    EXPECT_NE(ok, nullptr);
    if (ok) ClickButton(ok);
    return {caption, texts};
  }

  // The starter's next question; checks its text.
  // The next question; checks its text. Read until it is there: a read is a
  // message to the starter, and on a busy machine one can come back empty
  // when the starter does not answer it within its two seconds.
  HWND Question(const char* text) {
    HWND q = WaitForWindow(start_->Id(), kQuestionClass);
    EXPECT_NE(q, nullptr) << "no question \"" << text << "\"";
    if (q) {
      HWND edit = FindChild(q, "Edit", nullptr);
      EXPECT_TRUE(WaitUntil([&] { return WindowText(edit) == text; }))
          << "the question says \"" << WindowText(edit) << "\", not \"" << text << "\"";
    }
    return q;
  }
  void Answer(HWND question, bool yes) {
    if (!question) return;
    ClickAt(question, yes ? kQuestionYes.x : kQuestionNo.x, kQuestionYes.y);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(question); })) << "the question stays";
  }
  void AnswerQuestion(const char* text, bool yes) { Answer(Question(text), yes); }

  TempFolder world_;
  std::unique_ptr<ChildProcess> start_;  // the starter a test started; ended before the world goes
};


}  // namespace qrvl::test

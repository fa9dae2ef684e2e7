// A course folder (or an empty one) with Start.exe in it, and what the GUI
// tests of the starter share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "startup/ContentPaths.h"

namespace qrvl::test {


inline constexpr const char* kMainClass = "TMainForm";
inline constexpr const char* kDialogClass = "#32770";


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

  // Closes an error box with its OK button; returns its caption and texts.
  static std::pair<std::string, std::vector<std::string>> AnswerMessageBox(HWND box) {
    auto texts = ChildTexts(box, "Static");
    const std::string caption = WindowText(box);
    HWND ok = FindChild(box, "Button", "OK");
    EXPECT_NE(ok, nullptr);
    if (ok) ClickButton(ok);
    return {caption, texts};
  }

  TempFolder world_;
};


}  // namespace qrvl::test

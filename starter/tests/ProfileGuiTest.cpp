// The layout follows the disc: title and start area of a known product CD,
// also for a course in a sub-folder of the disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "StarterWorld.h"
#include "install/InstallRules.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;

namespace {

class CdWorld : public StarterWorld {
 protected:
  // The course (and the program) in folder of a harness CD-ROM drive.
  std::string OnDisc(const char* driveVar, const std::string& folder) {
    root_ = std::string(std::getenv(driveVar)) + folder;
    if (!folder.empty()) ::CreateDirectoryA(root_.c_str(), nullptr);
    CopyTree(PathFromEnvironment("QRVL_DEMO_COURSE"), root_);
    return InstallStarter(root_);
  }
  void TearDown() override {
    if (root_.size() > 2) {
      RemoveTree(root_);
    } else if (!root_.empty()) {
      for (const char* d : {"UI", "about", "help", "content", "Lexicon"}) RemoveTree(root_ + "\\" + d);
      ::DeleteFileA((root_ + "\\Start.exe").c_str());
    }
  }
  std::string root_;
};

struct ProfileCase {
  const char* driveVar;
  const char* folder;
  const char* title;
  POINT startOnlyInDefault;  // in row 0's start area, outside the disc's own
};

void CheckProfile(CdWorld& w, const std::string& exe, const ProfileCase& c) {
  ChildProcess start(exe, "", "");
  HWND main = WaitForWindow(start.Id(), kMainClass);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(WindowText(main), c.title) << c.driveVar << c.folder;
  EXPECT_TRUE(TopLevelWindows(start.Id(), kDialogClass, true).empty()) << "no error box";
  const Pixels menu = LoadPicture(startup::ContentPath(exe.substr(0, exe.rfind('\\')), startup::kMainPicture));
  if (c.startOnlyInDefault.x >= 0) {
    // Outside the disc's start area nothing happens ...
    ClickAt(main, c.startOnlyInDefault.x, c.startOnlyInDefault.y);
    ClickAt(main, 200, 150);
    EXPECT_GT(CountDifferentPixels(CaptureClient(main), 0, 0, menu), 1000u) << "the default start area answered";
  }
  // ... inside it the menu comes.
  ClickAt(main, 400, 292);
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, menu) == 0; }));
}

}  // namespace

TEST_F(CdWorld, KnownCdAtTheRootGetsItsProfile) {
  CheckProfile(*this, OnDisc("QRVL_CD_KNOWN", ""), {"", "", "Quorvel CD-Start", {580, 280}});
}

TEST_F(CdWorld, KnownCdSubFolderGetsTheProfileOfItsVolume) {
  CheckProfile(*this, OnDisc("QRVL_CD_KNOWN", "\\course"), {"", "", "Quorvel CD-Start", {580, 280}});
}

TEST_F(CdWorld, AcceptedLabelWithoutARowGetsTheDefault) {
  CheckProfile(*this, OnDisc("QRVL_CD_KNOWN_NO_PROFILE", ""), {"", "", "Quorvel", {-1, -1}});
}

TEST_F(CdWorld, ForeignDiscGetsTheDefault) {
  CheckProfile(*this, OnDisc("QRVL_CD_OTHER", ""), {"", "", "Quorvel", {-1, -1}});
}

// Plug-in discovery that fails as the menu window is created (a browser's
// install folder stored as a number) is reported, and the rest of the creation
// happens all the same: the disc's profile is applied and a course part opens.
TEST_F(CdWorld, FailedComponentCheckIsReportedAndTheMenuStillWorks) {
  const std::string exe = OnDisc("QRVL_CD_KNOWN", "");
  TempFolder browserFolder;
  const std::string browser = browserFolder / "fake_browser.exe";
  ASSERT_TRUE(::CopyFileA(PathFromEnvironment("QRVL_FAKE_BROWSER").c_str(), browser.c_str(), FALSE));
  ScopedRegistryDefault ie(HKEY_CLASSES_ROOT, std::string(qrvl::install::kInternetExplorerServerKey),
                           "\"" + browser + "\"");
  struct Cleanup {
    ~Cleanup() { ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox"); }
  } cleanup;
  // Discovery reads the install folder as text and fails on a number.
  SetRegistryNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Main", "Install Directory", 7);

  ChildProcess start(exe, "", "");
  HWND box = WaitForWindow(start.Id(), kDialogClass);
  ASSERT_NE(box, nullptr) << "the failed check is reported";
  const auto [caption, texts] = AnswerMessageBox(box);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("Install Directory") != std::string::npos;
  })) << (texts.empty() ? "" : texts[0]);
  HWND main = WaitForWindow(start.Id(), kMainClass);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return WindowText(main) == "Quorvel CD-Start"; })) << "no profile: " << WindowText(main);

  const std::string root = exe.substr(0, exe.rfind('\\'));
  Pixels expected = LoadPicture(startup::ContentPath(root, startup::kMainPicture));
  ClickAt(main, 400, 292);  // the disc's start area
  ASSERT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, expected) == 0; }));
  Overlay(expected, 65, 313, LoadPicture(startup::ContentPath(root, startup::kPracticeOverPicture)));
  MovePointer(main, 75, 323);
  ASSERT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, expected) == 0; }));
  PressButton(true);
  PressButton(false);
  EXPECT_TRUE(WaitUntil([&] { return !ReadLines(browser + ".log").empty(); })) << "practice did not open";
  for (HWND message : TopLevelWindows(start.Id(), kDialogClass, true))
    ADD_FAILURE() << "a message instead: "
                  << (ChildTexts(message, "Static").empty() ? "" : ChildTexts(message, "Static").back());
}

// The layout follows the disc: title and start area of a known product CD,
// also for a course in a sub-folder of the disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "StarterWorld.h"
#include "Volumes.h"
#include "install/InstallRules.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;
namespace menu = qrvl::menu;

namespace {

// The layout profile the starter must apply to the course of a file on a
// harness drive: the row of the drive's label. Every label with a row is an
// accepted one, so the label alone decides; a label without a row gets row 0.
const menu::LayoutProfile& ProfileOfVolume(const std::string& path) {
  const qrvl::win::VolumeLabel read = qrvl::win::ReadVolumeLabel(path.substr(0, 2));
  EXPECT_TRUE(read.Label.has_value()) << "no label on " << path << ": error " << read.Error;
  return menu::SelectLayoutProfile(true, read.Label);
}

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
  const char* title;
  bool ownStartArea;  // the disc's row has a start area other than row 0's
};

void CheckProfile(CdWorld& w, const std::string& exe, const ProfileCase& c) {
  ChildProcess start(exe, "", "");
  HWND main = WaitForWindow(start.Id(), kMainClass);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(WindowText(main), c.title) << exe;
  EXPECT_TRUE(TopLevelWindows(start.Id(), kDialogClass, true).empty()) << "no error box";
  const Pixels menuPicture = LoadPicture(startup::ContentPath(exe.substr(0, exe.rfind('\\')), startup::kMainPicture));
  const menu::LayoutProfile& profile = ProfileOfVolume(exe);
  const std::optional<POINT> onlyInDefault = InDefaultStartAreaOnly(profile);
  ASSERT_EQ(onlyInDefault.has_value(), c.ownStartArea) << exe;
  if (onlyInDefault) {
    // Outside the disc's start area nothing happens ...
    ClickAt(main, *onlyInDefault);
    ClickAt(main, OffEverySpot(profile));
    EXPECT_GT(CountDifferentPixels(CaptureClient(main), 0, 0, menuPicture), 1000u) << "the default start area answered";
  }
  // ... inside it the menu comes.
  ClickAt(main, SpotMiddle(menu::StartTarget::Start, profile));
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, menuPicture) == 0; }));
}

}  // namespace

TEST_F(CdWorld, KnownCdAtTheRootGetsItsProfile) {
  CheckProfile(*this, OnDisc("QRVL_CD_KNOWN", ""), {"Quorvel CD-Start", true});
}

TEST_F(CdWorld, KnownCdSubFolderGetsTheProfileOfItsVolume) {
  CheckProfile(*this, OnDisc("QRVL_CD_KNOWN", "\\course"), {"Quorvel CD-Start", true});
}

TEST_F(CdWorld, AcceptedLabelWithoutARowGetsTheDefault) {
  CheckProfile(*this, OnDisc("QRVL_CD_KNOWN_NO_PROFILE", ""), {"Quorvel", false});
}

TEST_F(CdWorld, ForeignDiscGetsTheDefault) { CheckProfile(*this, OnDisc("QRVL_CD_OTHER", ""), {"Quorvel", false}); }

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
  ClickAt(main, SpotMiddle(menu::StartTarget::Start, ProfileOfVolume(exe)));  // the disc's start area
  const Pixels bare = MenuPicture(root, nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, bare) == 0; }));
  const Pixels lit = MenuPicture(root, &kPracticeItem, false);
  MovePointer(main, InsideItem(kPracticeItem));
  ASSERT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, lit) == 0; }));
  PressButton(true);
  PressButton(false);
  EXPECT_TRUE(WaitUntil([&] { return !ReadLines(browser + ".log").empty(); })) << "practice did not open";
  for (HWND message : TopLevelWindows(start.Id(), kDialogClass, true))
    ADD_FAILURE() << "a message instead: "
                  << (ChildTexts(message, "Static").empty() ? "" : ChildTexts(message, "Static").back());
}

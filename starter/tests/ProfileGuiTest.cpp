// The layout follows the disc: title and start area of a known product CD,
// also for a course in a sub-folder of the disc.
#include <gtest/gtest.h>

#include <cstdlib>

#include "StarterWorld.h"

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

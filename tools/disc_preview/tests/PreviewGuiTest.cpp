// The starter that disc_preview left running from a disc image, on the CD-ROM
// drive that carries the image's label: it took the title of the disc's
// layout row, shows the start picture, and only that row's start spot opens
// the menu. The case comes from preview_test.sh through the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"

using namespace qrvl::test;

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int Number(const char* name) { return std::atoi(Variable(name).c_str()); }

}  // namespace

TEST(DiscPreview, TheStarterTakesTheRowOfTheDiscLabel) {
  const std::string drive = Variable("QRVL_PREVIEW_DRIVE");
  ASSERT_FALSE(drive.empty()) << "run by preview_test.sh";
  HWND main = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (main = ::FindWindowA("TMainForm", nullptr)) != nullptr; }));
  EXPECT_EQ(WindowText(main), Variable("QRVL_PREVIEW_TITLE"));

  const Pixels start = LoadPicture(drive + "\\UI\\images\\MainStart.jpg");
  const Pixels menu = LoadPicture(drive + "\\UI\\images\\Main.jpg");
  ASSERT_GT(menu.width, 0);
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, start) == 0; }));
  // Outside the row's start spot, in another row's, nothing happens ...
  ClickAt(main, Number("QRVL_PREVIEW_INERT_X"), Number("QRVL_PREVIEW_INERT_Y"));
  ClickAt(main, 200, 150);
  EXPECT_GT(CountDifferentPixels(CaptureClient(main), 0, 0, menu), 1000u) << "another row's start spot answered";
  // ... inside it the menu comes.
  ClickAt(main, Number("QRVL_PREVIEW_START_X"), Number("QRVL_PREVIEW_START_Y"));
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, menu) == 0; }));
}

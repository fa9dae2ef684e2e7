// The picture menu on a display set to 150% and 200% (each in a Wine prefix
// of its own, QRVL_DISPLAY_DPI telling which): the window, its pictures, the
// start area and the highlight at their scaled places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "StarterWorld.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;

namespace {

struct Scale {
  int dpi;
  int menuWidth, menuHeight;  // the 640 x 480 menu picture on this display
};
constexpr Scale kScales[] = {{144, 960, 720}, {192, 1280, 960}};

// The first screen pixel of what stands at picture pixel `p`: the pixel
// whose left edge is at or beyond p scaled.
int ScreenStart(int p, int dpi) { return (p * dpi + 95) / 96; }

// The start area of row 0, which the demo course gets, in picture pixels.
const qrvl::menu::SpotRect& kStartArea = qrvl::menu::DefaultLayoutProfile().Start;

class ScaledMenu : public StarterWorld {
 protected:
  void SetUp() override {
    const char* dpi = std::getenv("QRVL_DISPLAY_DPI");
    ASSERT_NE(dpi, nullptr) << "run in a prefix of a display scale";
    for (const Scale& s : kScales)
      if (s.dpi == std::atoi(dpi)) scale_ = s;
    ASSERT_NE(scale_.dpi, 0) << "no sizes known for " << dpi << " dpi";
    // The prefix must really be at that scale, or the test would pass at 100%.
    qrvl::win::WindowDc screen(nullptr);
    ASSERT_EQ(::GetDeviceCaps(screen.Get(), LOGPIXELSY), scale_.dpi);
  }

  HWND StartMenu() {
    MakeCourse();
    return RunStarter();
  }
  Pixels Scaled(std::string_view picture) const {
    const Pixels original = LoadPicture(InCourse(picture));
    return LoadScaledPicture(InCourse(picture), Length(original.width), Length(original.height));
  }
  int Length(int n) const { return static_cast<int>(std::lround(n * scale_.dpi / 96.0)); }
  // The whole window against the expected pixels; the program and this test
  // resample the same decoded picture with the same scaler, so nothing may differ.
  bool Shows(HWND main, const Pixels& expected) {
    return WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, expected) == 0; });
  }
  HWND GoToMenu() {
    HWND main = StartMenu();
    if (!main || !Shows(main, Scaled(startup::kMainStartPicture))) return nullptr;
    // Just inside the top left corner of the default layout's start area.
    ClickAt(main, ScreenStart(kStartArea.Left, scale_.dpi), ScreenStart(kStartArea.Top, scale_.dpi));
    return Shows(main, Scaled(startup::kMainPicture)) ? main : nullptr;
  }

  Scale scale_{};
};

}  // namespace

TEST_F(ScaledMenu, WindowAndStartPictureFollowTheDisplayScale) {
  HWND main = StartMenu();
  ASSERT_NE(main, nullptr);
  RECT client;
  ASSERT_TRUE(::GetClientRect(main, &client));
  EXPECT_EQ(client.right, scale_.menuWidth);
  EXPECT_EQ(client.bottom, scale_.menuHeight);
  EXPECT_TRUE(Shows(main, Scaled(startup::kMainStartPicture))) << "the start picture does not fill the window";
}

TEST_F(ScaledMenu, ClickAtTheScaledStartAreaShowsTheMenu) {
  // The area's far corner too: the last screen pixels of its last picture pixel.
  HWND main = StartMenu();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(Shows(main, Scaled(startup::kMainStartPicture)));
  ClickAt(main, ScreenStart(kStartArea.Right + 1, scale_.dpi) - 1, ScreenStart(kStartArea.Bottom + 1, scale_.dpi) - 1);
  EXPECT_TRUE(Shows(main, Scaled(startup::kMainPicture))) << "the click at the scaled start area was missed";
}

TEST_F(ScaledMenu, HighlightAppearsAtTheScaledItemPlace) {
  HWND main = GoToMenu();
  ASSERT_NE(main, nullptr);
  for (const MenuItemOnScreen* item : {&kPracticeItem, &kTestItem, &kEndItem}) {
    const Pixels over = Scaled(item->over);
    // The pointer on the screen pixel of the item's first picture pixel.
    const POINT corner{ScreenStart(item->Left(), scale_.dpi), ScreenStart(item->Top(), scale_.dpi)};
    MovePointer(main, corner);
    Pixels expected = Scaled(startup::kMainPicture);
    Overlay(expected, corner.x, corner.y, over);
    EXPECT_TRUE(Shows(main, expected)) << item->name;
    const POINT off = OffTheItems();  // the highlight goes
    MovePointer(main, ScreenStart(off.x, scale_.dpi), ScreenStart(off.y, scale_.dpi));
    EXPECT_TRUE(Shows(main, Scaled(startup::kMainPicture))) << item->name;
  }
}

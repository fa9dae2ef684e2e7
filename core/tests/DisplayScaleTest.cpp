#include <gtest/gtest.h>

#include "menu/DisplayScale.h"

using namespace qrvl::menu;

namespace {

const DisplayScale k100 = DisplayScale::FromDpi(96);
const DisplayScale k125 = DisplayScale::FromDpi(120);
const DisplayScale k150 = DisplayScale::FromDpi(144);
const DisplayScale k200 = DisplayScale::FromDpi(192);

}  // namespace

TEST(DisplayScale, SizesOfTheWindowsAtEachScale) {
  struct Case {
    DisplayScale scale;
    int length, expected;
  };
  const Case cases[] = {
      // The menu picture (640 x 480) and the installer's client area (415 x 246).
      {k100, 640, 640},
      {k100, 480, 480},
      {k100, 415, 415},
      {k125, 640, 800},
      {k125, 480, 600},
      {k125, 415, 519},
      {k125, 246, 308},
      {k150, 640, 960},
      {k150, 480, 720},
      {k150, 415, 623},
      {k150, 246, 369},
      {k200, 640, 1280},
      {k200, 480, 960},
      {k200, 415, 830},
      {k200, 246, 492},
      // A one-pixel line stays visible; nothing becomes negative.
      {DisplayScale(1, 4), 1, 1},
      {k150, 0, 0},
      {k150, -3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.scale.Length(c.length), c.expected)
        << c.length << " at " << c.scale.Numerator() << "/" << c.scale.Denominator();
}

TEST(DisplayScale, UnknownDpiIsOneHundredPercent) {
  EXPECT_TRUE(DisplayScale::FromDpi(0).IsIdentity());
  EXPECT_TRUE(DisplayScale::FromDpi(-144).IsIdentity());
  EXPECT_EQ(DisplayScale::FromDpi(144), DisplayScale(3, 2));
  EXPECT_EQ(DisplayScale::FromDpi(96), DisplayScale());
}

// The spots of the default layout and the end area, each at the four scales:
// the screen rectangle worked out by hand (the first screen pixel whose
// picture pixel is inside, the last one likewise).
TEST(DisplayScale, SpotsOnTheScreen) {
  struct Case {
    const char* name;
    DisplayScale scale;
    SpotRect picture;
    SpotRect screen;
  };
  const SpotRect help{9, 66, 10, 25};
  const SpotRect start{331, 589, 275, 316};
  const Case cases[] = {
      {"help 100%", k100, help, help},
      {"help 125%", k125, help, {12, 83, 13, 32}},
      {"help 150%", k150, help, {14, 100, 15, 38}},
      {"help 200%", k200, help, {18, 133, 20, 51}},
      {"start 100%", k100, start, start},
      {"start 125%", k125, start, {414, 737, 344, 396}},
      {"start 150%", k150, start, {497, 884, 413, 475}},
      {"start 200%", k200, start, {662, 1179, 550, 633}},
      {"end 125%", k125, kEndSpot, {367, 486, 533, 551}},
      {"end 150%", k150, kEndSpot, {440, 583, 639, 661}},
      {"end 200%", k200, kEndSpot, {586, 777, 852, 881}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.scale.ToScreen(c.picture), c.screen) << c.name;
}

// Every spot and every item, at every scale: a point on each edge of the
// scaled rectangle maps back into the spot, the pixel just outside each edge
// maps out of it, and the hit tests (which work in picture pixels) agree.
TEST(DisplayScale, EdgesOfEverySpotAndItemMapBack) {
  const StartScreenSpots spots = SpotsOfProfile(DefaultLayoutProfile());
  const MenuItemSizes sizes{{124, 40}, {150, 41}, {101, 22}};
  struct Target {
    const char* name;
    SpotRect picture;
    StartTarget spot;
    MenuItem item;
  };
  std::vector<Target> targets = {
      {"help", spots.HelpSpot, StartTarget::Help, MenuItem::None},
      {"about", spots.AboutSpot, StartTarget::About, MenuItem::None},
      {"publisher", spots.PublisherSpot, StartTarget::Publisher, MenuItem::None},
      {"maker", spots.MakerSpot, StartTarget::Maker, MenuItem::None},
      {"start", spots.StartSpot, StartTarget::Start, MenuItem::None},
      {"end area", kEndSpot, StartTarget::End, MenuItem::None},
  };
  for (const MenuItemPlace& p : kMenuItems) {
    const ItemSize s = sizes.Of(p.Item);
    targets.push_back({"item", {p.Left, p.Left + s.Width, p.Top, p.Top + s.Height}, StartTarget::None, p.Item});
  }
  for (const DisplayScale& scale : {k100, k125, k150, k200}) {
    for (const Target& t : targets) {
      const SpotRect r = scale.ToScreen(t.picture);
      const int midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
      struct Probe {
        int x, y;
        bool inside;
      };
      const Probe probes[] = {
          {r.Left, midY, true},     {r.Right, midY, true},       {midX, r.Top, true},       {midX, r.Bottom, true},
          {r.Left, r.Top, true},    {r.Right, r.Bottom, true},   {r.Left - 1, midY, false}, {r.Right + 1, midY, false},
          {midX, r.Top - 1, false}, {midX, r.Bottom + 1, false},
      };
      for (const Probe& p : probes) {
        const int px = scale.ToPicture(p.x), py = scale.ToPicture(p.y);
        const std::string where = std::string(t.name) + " at " + std::to_string(scale.Numerator()) + "/" +
                                  std::to_string(scale.Denominator()) + ", screen " + std::to_string(p.x) + "," +
                                  std::to_string(p.y);
        EXPECT_EQ(t.picture.Contains(px, py), p.inside) << where;
        if (t.item != MenuItem::None) {
          EXPECT_EQ(MenuHitTest(sizes, px, py) == t.item, p.inside) << where;
        } else if (p.inside) {
          EXPECT_EQ(StartScreenHitTest(spots, true, px, py), t.spot) << where;
        }
      }
    }
  }
}

TEST(DisplayScale, PointsOutsideTheWindowMapDownwards) {
  // A captured pointer can be left of the window: -1 is the picture pixel -1, not 0.
  EXPECT_EQ(k150.ToPicture(-1), -1);
  EXPECT_EQ(k150.ToPicture(-2), -2);
  EXPECT_EQ(k150.ToPicture(-3), -2);
  EXPECT_EQ(k125.ToPicture(-5), -4);
  EXPECT_EQ(k150.ToPicture(959), 639);
  EXPECT_EQ(k150.ToPicture(960), 640);
}

TEST(DisplayScale, FitsThePictureIntoTheWorkArea) {
  struct Case {
    const char* name;
    DisplayScale wanted;
    int areaWidth, areaHeight;
    int width, height;  // of the 640 x 480 picture at the scale chosen
  };
  const Case cases[] = {
      {"fits at 200%", k200, 1280, 984, 1280, 960},
      {"fits exactly", k150, 960, 720, 960, 720},
      {"too high at 200%: height decides", k200, 1024, 738, 984, 738},
      {"too wide at 200%: width decides", k200, 1100, 2000, 1100, 825},
      {"one pixel too narrow", k150, 959, 720, 959, 719},
      {"smaller than 100%", k100, 600, 1000, 600, 450},
  };
  for (const Case& c : cases) {
    const DisplayScale s = FitScale(c.wanted, 640, 480, c.areaWidth, c.areaHeight);
    EXPECT_EQ(s.Length(640), c.width) << c.name;
    EXPECT_EQ(s.Length(480), c.height) << c.name;
    EXPECT_LE(s.Length(640), c.areaWidth) << c.name;
    EXPECT_LE(s.Length(480), c.areaHeight) << c.name;
  }
  EXPECT_EQ(FitScale(k200, 0, 480, 100, 100), k200);
  EXPECT_EQ(FitScale(k200, 640, 480, 0, 0), k200);
}

TEST(DisplayScale, WindowStaysOnTheWorkArea) {
  const ScreenRect screen{0, 0, 1280, 1024};
  const ScreenRect work{0, 0, 1280, 984};  // a taskbar of 40 pixels below
  struct Case {
    const char* name;
    int width, height;
    ScreenRect expected;
  };
  const Case cases[] = {
      {"centred when it fits", 960, 720, {160, 152, 1120, 872}},
      {"pushed up off the taskbar", 1280, 980, {0, 4, 1280, 984}},
      {"larger than the work area: top left", 1300, 1000, {0, 0, 1300, 1000}},
  };
  for (const Case& c : cases) EXPECT_EQ(CentreInWorkArea(c.width, c.height, screen, work), c.expected) << c.name;
  // A second monitor to the right with its work area below a top bar.
  const ScreenRect right{1280, 0, 2560, 1024}, rightWork{1280, 30, 2560, 1024};
  EXPECT_EQ(KeepInWorkArea({2000, 10, 2960, 730}, rightWork), (ScreenRect{1600, 30, 2560, 750}));
  EXPECT_EQ(CentreInWorkArea(1280, 1000, right, rightWork), (ScreenRect{1280, 30, 2560, 1030}));
}

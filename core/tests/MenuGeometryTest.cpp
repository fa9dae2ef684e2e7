/*
 * Checks the menu geometry: the start screen hit test over the spots a layout profile yields, the
 * choice of profile from a disc label, the hit test and highlight lookup of the three menu items,
 * and their keyboard order. Rectangles include all four edges, so each case pairs an edge pixel
 * with its outside neighbour. Where areas overlap, the tests fix which target wins.
 */
#include <gtest/gtest.h>

#include "menu/MenuGeometry.h"

using namespace qrvl::menu;

namespace {

// Readable names for failure messages; the switch has no default, so a value outside the enum
// falls through to "?".
const char* Name(StartTarget t) {
  switch (t) {
    case StartTarget::None: return "none";
    case StartTarget::Help: return "help";
    case StartTarget::About: return "about";
    case StartTarget::Publisher: return "publisher";
    case StartTarget::Maker: return "maker";
    case StartTarget::Start: return "start";
    case StartTarget::End: return "end";
  }
  return "?";
}

}  // namespace

TEST(StartScreen, HitTestOfTheDefaultProfile) {
  const StartScreenSpots spots = SpotsOfProfile(DefaultLayoutProfile());
  struct Case {
    int x, y;
    bool testOnly;
    StartTarget expected;
  };
  const Case cases[] = {
      // Help 9-66 x 10-25: every edge inside, one pixel outside.
      {9, 10, false, StartTarget::Help},
      {66, 25, false, StartTarget::Help},
      {8, 10, false, StartTarget::None},
      {67, 25, false, StartTarget::None},
      {9, 9, false, StartTarget::None},
      {9, 26, false, StartTarget::None},
      // About: left edge from the profile (535 for row 0), right 623, 7-25.
      {535, 7, false, StartTarget::About},
      {623, 25, false, StartTarget::About},
      {534, 7, false, StartTarget::None},
      {624, 7, false, StartTarget::None},
      // Publisher 11-101 x 456-469.
      {11, 456, false, StartTarget::Publisher},
      {101, 469, false, StartTarget::Publisher},
      {102, 469, false, StartTarget::None},
      {11, 470, false, StartTarget::None},
      // Maker 468-630 x 456-468 (row 0).
      {468, 456, false, StartTarget::Maker},
      {630, 468, false, StartTarget::Maker},
      {631, 468, false, StartTarget::None},
      {468, 469, false, StartTarget::None},
      // Start 331-589 x 275-316 (row 0), whatever TestOnly says.
      {331, 275, false, StartTarget::Start},
      {589, 316, true, StartTarget::Start},
      {330, 300, false, StartTarget::None},
      {590, 300, true, StartTarget::None},
      // End 293-388 x 426-440: only for a test-only course.
      {293, 426, true, StartTarget::End},
      {388, 440, true, StartTarget::End},
      {293, 426, false, StartTarget::None},
      {340, 430, false, StartTarget::None},
      {292, 426, true, StartTarget::None},
      {389, 440, true, StartTarget::None},
      {293, 425, true, StartTarget::None},
      {293, 441, true, StartTarget::None},
  };
  // Names rather than enum values are compared, so a failure shows both targets as words.
  for (const Case& c : cases)
    EXPECT_EQ(Name(StartScreenHitTest(spots, c.testOnly, c.x, c.y)), std::string(Name(c.expected)))
        << c.x << "," << c.y << " testOnly=" << c.testOnly;
}

// Targets are tried in the order Help, About, Publisher, Maker, Start, End: each probe lies in two
// neighbouring rects and the earlier one wins, e.g. 7,7 is in Help (0-10) and About (5-20) and
// gives Help.
TEST(StartScreen, OverlappingSpotsAreDecidedInOrder) {
  StartScreenSpots spots;
  spots.HelpSpot = {0, 10, 0, 10};
  spots.AboutSpot = {5, 20, 5, 20};
  spots.PublisherSpot = {15, 30, 15, 30};
  spots.MakerSpot = {25, 40, 25, 40};
  spots.StartSpot = {35, 300, 35, 450};  // covers the end area too
  EXPECT_EQ(StartScreenHitTest(spots, false, 7, 7), StartTarget::Help);
  EXPECT_EQ(StartScreenHitTest(spots, false, 17, 17), StartTarget::About);
  EXPECT_EQ(StartScreenHitTest(spots, false, 27, 27), StartTarget::Publisher);
  EXPECT_EQ(StartScreenHitTest(spots, false, 37, 37), StartTarget::Maker);
  // 295,430 is inside Start (x up to 300) and the end area, so Start comes before End; at 301 only
  // the end area is left.
  EXPECT_EQ(StartScreenHitTest(spots, true, 295, 430), StartTarget::Start);
  EXPECT_EQ(StartScreenHitTest(spots, true, 301, 430), StartTarget::End);
}

// With all-zero rects and inclusive edges, pixel 0,0 still lies inside, and Help, tried first,
// takes it; 400,300 lies outside them all.
TEST(StartScreen, NothingIsHotBeforeAProfileIsApplied) {
  const StartScreenSpots zero;
  EXPECT_EQ(StartScreenHitTest(zero, false, 0, 0), StartTarget::Help);  // the one zero pixel
  EXPECT_EQ(StartScreenHitTest(zero, false, 400, 300), StartTarget::None);
}

// The result is compared by address, so SelectLayoutProfile must hand back a row of the table
// itself or the one default object.
TEST(LayoutProfiles, SelectionByLabel) {
  const auto rows = LayoutProfileRows();
  struct Case {
    bool known;
    std::optional<std::string> label;
    const LayoutProfile* expected;
  };
  const Case cases[] = {
      {true, "QV_TOETSDE", &rows[0]},
      {true, "QV_TOETSEN", &rows[1]},
      {true, "qv_frans1", &rows[2]},    // lower case: upper-cased before comparing
      {true, "QV_SPAANS_B", &rows[4]},  // second label of a row
      {true, "QV_ENGELS2B", &rows[9]},
      {true, "QV_NEDERL1", &rows[10]},
      {true, "QV_DEMO", &DefaultLayoutProfile()},  // accepted, no row of its own
      {true, "QV_SAMPLER", &DefaultLayoutProfile()},
      {true, "QV_FRANS1 ", &DefaultLayoutProfile()},  // trailing blank matches nothing
      {true, std::nullopt, &DefaultLayoutProfile()},  // label unreadable
      {false, "QV_FRANS1", &DefaultLayoutProfile()},  // not a known CD: no label consulted
  };
  for (const Case& c : cases)
    EXPECT_EQ(&SelectLayoutProfile(c.known, c.label), c.expected) << c.label.value_or("<none>");
}

// Row 0 keeps the default profile's Help and Publisher rects and brings its own About, Maker and
// Start bounds, e.g. About starts at 552, not 535.
TEST(LayoutProfiles, ApplyingARowSetsTheCommonAndTheRowBounds) {
  const LayoutProfile& row1 = LayoutProfileRows()[0];
  const StartScreenSpots s = SpotsOfProfile(row1);
  EXPECT_EQ(s.HelpSpot, (SpotRect{9, 66, 10, 25}));
  EXPECT_EQ(s.AboutSpot, (SpotRect{552, 623, 7, 25}));
  EXPECT_EQ(s.PublisherSpot, (SpotRect{11, 101, 456, 469}));
  EXPECT_EQ(s.MakerSpot, (SpotRect{570, 627, 454, 470}));
  EXPECT_EQ(s.StartSpot, (SpotRect{323, 582, 298, 313}));
  EXPECT_TRUE(row1.TestOnly);
  EXPECT_TRUE(LayoutProfileRows()[1].TestOnly);
  for (size_t i = 2; i < LayoutProfileRows().size(); ++i) EXPECT_FALSE(LayoutProfileRows()[i].TestOnly) << i;
  EXPECT_EQ(DefaultLayoutProfile().Title, "Quorvel");
}

TEST(Menu, ItemHitTestCountsTheFarEdges) {
  // Sizes are width and height in the order test, practice, end, as the overlapping case below
  // bears out; the cases put the item corners at 456,313, 65,313 and 290,423.
  const MenuItemSizes sizes{{120, 36}, {120, 36}, {96, 26}};
  struct Case {
    int x, y;
    MenuItem expected;
  };
  // The far edge counts: test spans 456 to 456+120 = 576, so 576 hits and 577 misses.
  const Case cases[] = {
      {456, 313, MenuItem::Test},    {456 + 120, 313 + 36, MenuItem::Test},  // far corner
      {455, 320, MenuItem::None},    {456 + 121, 320, MenuItem::None},
      {500, 312, MenuItem::None},    {500, 313 + 37, MenuItem::None},
      {65, 313, MenuItem::Practice}, {65 + 120, 313 + 36, MenuItem::Practice},
      {64, 313, MenuItem::None},     {65 + 121, 313, MenuItem::None},
      {290, 423, MenuItem::End},     {290 + 96, 423 + 26, MenuItem::End},
      {289, 430, MenuItem::None},    {290 + 97, 430, MenuItem::None},
      {300, 422, MenuItem::None},    {300, 423 + 27, MenuItem::None},
      {320, 200, MenuItem::None},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuHitTest(sizes, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(Menu, OverlappingItemsAreTestedTestFirst) {
  // Oversized pictures that overlap: test wins over practice, practice over end.
  const MenuItemSizes big{{100, 200}, {500, 200}, {300, 100}};
  // 460,320 lies in both the test (456-556) and the practice (65-565) picture; test wins.
  EXPECT_EQ(MenuHitTest(big, 460, 320), MenuItem::Test);
  EXPECT_EQ(MenuHitTest(big, 300, 430), MenuItem::Practice);
  // 580,514 is past test's 556 and practice's 565 but inside end's 290-590 x 423-523.
  EXPECT_EQ(MenuHitTest(big, 580, 514), MenuItem::End);
}

TEST(Menu, HighlightIsKnownByItsLeftEdge) {
  EXPECT_EQ(ItemAtHighlightLeft(65), MenuItem::Practice);
  EXPECT_EQ(ItemAtHighlightLeft(456), MenuItem::Test);
  EXPECT_EQ(ItemAtHighlightLeft(290), MenuItem::End);
  EXPECT_EQ(ItemAtHighlightLeft(-120), MenuItem::None);  // parked left of the window
  // Only the exact left edge of an item counts; 66, one past practice's 65, gives None.
  EXPECT_EQ(ItemAtHighlightLeft(66), MenuItem::None);
}

// The order is a cycle practice, test, end; None enters at practice going forwards and at end
// going backwards.
TEST(MenuKeyboard, TabAndArrowsFollowTheReadingOrder) {
  // Practice and test share a row (practice left), the end item is below.
  struct Case {
    MenuItem from;
    bool backwards;
    MenuItem expected;
  };
  const Case cases[] = {
      {MenuItem::None, false, MenuItem::Practice}, {MenuItem::Practice, false, MenuItem::Test},
      {MenuItem::Test, false, MenuItem::End},      {MenuItem::End, false, MenuItem::Practice},
      {MenuItem::None, true, MenuItem::End},       {MenuItem::End, true, MenuItem::Test},
      {MenuItem::Test, true, MenuItem::Practice},  {MenuItem::Practice, true, MenuItem::End},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextItemInReadingOrder(c.from, c.backwards), c.expected)
        << static_cast<int>(c.from) << (c.backwards ? " backwards" : " forwards");
}

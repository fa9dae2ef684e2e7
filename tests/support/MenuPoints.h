// Where the tests point and click on the starter's menu window. Every point
// is derived from the menu's own geometry and layout profiles (core/menu),
// so a change of the layout moves the tests with it. Picture pixels with the
// window's client area at 0, 0, as on a display at 100% (the scale tests
// scale them themselves).
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "menu/MenuGeometry.h"
#include "startup/ContentPaths.h"

namespace qrvl::test {

// A menu item as the tests see it: its pictures, and its place from the menu's table.
struct MenuItemOnScreen {
  menu::MenuItem item;
  const char* name;
  std::string_view over;  // with the pointer (or the keyboard's highlight) on it
  std::string_view pressed;
  int Left() const { return menu::PlaceOf(item)->Left; }
  int Top() const { return menu::PlaceOf(item)->Top; }
};
inline constexpr MenuItemOnScreen kPracticeItem{menu::MenuItem::Practice, "practice", startup::kPracticeOverPicture,
                                                startup::kPracticePressedPicture};
inline constexpr MenuItemOnScreen kTestItem{menu::MenuItem::Test, "test", startup::kTestOverPicture,
                                            startup::kTestPressedPicture};
inline constexpr MenuItemOnScreen kEndItem{menu::MenuItem::End, "end", startup::kEndOverPicture,
                                           startup::kEndPressedPicture};

// The middle of a hot spot (its bounds are inclusive; halves round down).
constexpr POINT Middle(const menu::SpotRect& spot) {
  return {(spot.Left + spot.Right) / 2, (spot.Top + spot.Bottom) / 2};
}

// The middle of the start picture's spot for a target (None has no spot)
// under a layout profile; the end area is that of a test-only course.
POINT SpotMiddle(menu::StartTarget target, const menu::LayoutProfile& profile = menu::DefaultLayoutProfile());

// A point just inside an item's top left corner: on the item whatever the
// size of its picture, since every item picture is larger than the step in.
POINT InsideItem(const MenuItemOnScreen& item);

// A point on the menu picture above every item: the highlight goes there,
// and a button released there is off the item it went down on.
POINT OffTheItems();

// A point of the start picture that no spot of the profile holds, in any
// course (a test-only one's end area included): a click there is a miss.
POINT OffEverySpot(const menu::LayoutProfile& profile = menu::DefaultLayoutProfile());

// A corner of row 0's start area where no spot of the profile lies (its own
// start area leaves it out): a click there is a miss under the profile and
// would open the menu under row 0. None when every corner is on a spot, as
// under row 0 itself.
std::optional<POINT> InDefaultStartAreaOnly(const menu::LayoutProfile& profile);

}  // namespace qrvl::test

// Where the start picture's hot spots and the menu's items are, and which
// one a point falls on. Pixels of the picture, origin at its top left.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "menu/ProductConfig.h"

namespace qrvl::menu {

struct StartScreenSpots {
  SpotRect HelpSpot;
  SpotRect AboutSpot;
  SpotRect PublisherSpot;
  SpotRect MakerSpot;
  SpotRect StartSpot;
};

// The same for every profile: the end area of a test-only course.
inline constexpr SpotRect kEndSpot{293, 388, 426, 440};

StartScreenSpots SpotsOfProfile(const LayoutProfile& profile);

// The profile for a disc: row 0 unless the disc is a known product CD whose
// label (upper-cased a to z, compared whole) stands in a row.
const LayoutProfile& SelectLayoutProfile(bool knownCdLabel, const std::optional<std::string>& label);

enum class StartTarget { None, Help, About, Publisher, Maker, Start, End };

// First spot that holds the point, in the order help, about, publisher,
// maker, start, and (only for a test-only course) the end area.
StartTarget StartScreenHitTest(const StartScreenSpots& spots, bool testOnly, int x, int y);

enum class MenuItem { None, Test, Practice, End };

struct MenuItemPlace {
  MenuItem Item;
  int Left;
  int Top;
};
// In the order they are tested: test, practice, end.
inline constexpr MenuItemPlace kMenuItems[] = {
    {MenuItem::Test, 456, 313}, {MenuItem::Practice, 65, 313}, {MenuItem::End, 290, 423}};

struct ItemSize {
  int Width = 0;
  int Height = 0;
};
struct MenuItemSizes {  // of the pointer-over pictures
  ItemSize Test;
  ItemSize Practice;
  ItemSize End;
  ItemSize Of(MenuItem item) const;
};

const MenuItemPlace* PlaceOf(MenuItem item);
// The first item whose rectangle holds the point; an item spans Left..Left+W
// and Top..Top+H, so the far edges (one pixel beyond its picture) count.
MenuItem MenuHitTest(const MenuItemSizes& sizes, int x, int y);
// The item the highlight stands on, known by its left edge.
MenuItem ItemAtHighlightLeft(int left);

// The keyboard's way over the items: reading order (top to bottom, left to
// right on a row), round from the last to the first. From no item, forwards
// starts at the first and backwards at the last.
MenuItem NextItemInReadingOrder(MenuItem current, bool backwards);
// What a screen reader is told for the item ("Oefen", "Test", "Einde"; empty for none).
std::string_view AccessibleItemName(MenuItem item);

}  // namespace qrvl::menu

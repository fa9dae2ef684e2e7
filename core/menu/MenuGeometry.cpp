/*
 * Works out, in picture pixels, which start-screen spot or menu item a point falls on, and the
 * keyboard order over the items. SelectLayoutProfile picks a profile by disc label, and
 * SpotsOfProfile turns it into the spots that StartScreenHitTest checks. kMenuItems, together with
 * the sizes of the pointer-over pictures, drives MenuHitTest, ItemAtHighlightLeft and
 * NextItemInReadingOrder.
 */
#include "menu/MenuGeometry.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "text/AnsiText.h"

namespace qrvl::menu {

StartScreenSpots SpotsOfProfile(const LayoutProfile& p) {
  StartScreenSpots s;
  // Help, publisher and the about spot's right, top and bottom edges are the same for every
  // profile; only the about spot's left edge and the maker and start spots vary.
  s.HelpSpot = {9, 66, 10, 25};
  s.AboutSpot = {p.AboutLeft, 623, 7, 25};
  s.PublisherSpot = {11, 101, 456, 469};
  s.MakerSpot = p.Maker;
  s.StartSpot = p.Start;
  return s;
}

const LayoutProfile& SelectLayoutProfile(bool knownCdLabel, const std::optional<std::string>& label) {
  if (knownCdLabel && label) {
    const std::string upper = text::UpperAscii(*label);
    // Rows are tried in table order, and the first row that holds the upper-cased label wins.
    for (const LayoutProfile& row : LayoutProfileRows()) {
      for (std::string_view l : row.Labels)
        if (!l.empty() && l == upper) return row;
    }
  }
  return DefaultLayoutProfile();
}

StartTarget StartScreenHitTest(const StartScreenSpots& s, bool testOnly, int x, int y) {
  // Where spots overlap, the earlier test wins.
  if (s.HelpSpot.Contains(x, y)) return StartTarget::Help;
  if (s.AboutSpot.Contains(x, y)) return StartTarget::About;
  if (s.PublisherSpot.Contains(x, y)) return StartTarget::Publisher;
  if (s.MakerSpot.Contains(x, y)) return StartTarget::Maker;
  if (s.StartSpot.Contains(x, y)) return StartTarget::Start;
  if (testOnly && kEndSpot.Contains(x, y)) return StartTarget::End;
  return StartTarget::None;
}

ItemSize MenuItemSizes::Of(MenuItem item) const {
  switch (item) {
    case MenuItem::Test: return Test;
    case MenuItem::Practice: return Practice;
    case MenuItem::End: return End;
    case MenuItem::None: break;
  }
  return {};
}

const MenuItemPlace* PlaceOf(MenuItem item) {
  for (const MenuItemPlace& p : kMenuItems)
    if (p.Item == item) return &p;
  return nullptr;
}

MenuItem MenuHitTest(const MenuItemSizes& sizes, int x, int y) {
  for (const MenuItemPlace& p : kMenuItems) {
    const ItemSize s = sizes.Of(p.Item);
    // Both far edges count, so an item 124 wide at left 456 covers x 456 to 580, which is 125
    // columns.
    if (x >= p.Left && x <= p.Left + s.Width && y >= p.Top && y <= p.Top + s.Height) return p.Item;
  }
  return MenuItem::None;
}

MenuItem ItemAtHighlightLeft(int left) {
  for (const MenuItemPlace& p : kMenuItems)
    if (p.Left == left) return p.Item;
  return MenuItem::None;
}

MenuItem NextItemInReadingOrder(MenuItem current, bool backwards) {
  constexpr size_t n = std::size(kMenuItems);
  // A sorted copy gives reading order, by Top and then by Left: Practice (65,313), Test (456,313),
  // End (290,423).
  std::array<MenuItemPlace, n> order{};
  std::copy(std::begin(kMenuItems), std::end(kMenuItems), order.begin());
  std::sort(order.begin(), order.end(), [](const MenuItemPlace& a, const MenuItemPlace& b) {
    return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
  });
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (order[i].Item == current) at = i;
  // A current item not in the table, None included, starts at the first item forwards or the last
  // item backwards.
  if (at == n) return backwards ? order[n - 1].Item : order[0].Item;
  // Adding n-1 before the modulo steps back without going below zero: going backwards from
  // Practice at 0 gives (0+2)%3 = 2, which is End.
  return order[backwards ? (at + n - 1) % n : (at + 1) % n].Item;
}

std::string_view AccessibleItemName(MenuItem item) {
  switch (item) {
    case MenuItem::Practice: return "Oefen";
    case MenuItem::Test: return "Test";
    case MenuItem::End: return "Einde";
    case MenuItem::None: break;
  }
  return {};
}

}  // namespace qrvl::menu

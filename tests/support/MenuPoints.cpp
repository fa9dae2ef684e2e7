#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qrvl::test {

namespace {

// How far InsideItem steps into an item: well inside the smallest item picture.
constexpr int kStepIn = 5;

}  // namespace

POINT SpotMiddle(menu::StartTarget target, const menu::LayoutProfile& profile) {
  const menu::StartScreenSpots spots = menu::SpotsOfProfile(profile);
  switch (target) {
    case menu::StartTarget::Help: return Middle(spots.HelpSpot);
    case menu::StartTarget::About: return Middle(spots.AboutSpot);
    case menu::StartTarget::Publisher: return Middle(spots.PublisherSpot);
    case menu::StartTarget::Maker: return Middle(spots.MakerSpot);
    case menu::StartTarget::Start: return Middle(spots.StartSpot);
    case menu::StartTarget::End: return Middle(menu::kEndSpot);
    case menu::StartTarget::None: break;
  }
  ADD_FAILURE() << "no spot is the start picture's None";
  return {};
}

POINT InsideItem(const MenuItemOnScreen& item) { return {item.Left() + kStepIn, item.Top() + kStepIn}; }

POINT OffTheItems() {
  // Every item spans downwards from its top, so a third of the way down to
  // the highest item's top is above them all; across, between the leftmost
  // and the rightmost item's left edges.
  const auto byTop = [](const menu::MenuItemPlace& a, const menu::MenuItemPlace& b) { return a.Top < b.Top; };
  const auto byLeft = [](const menu::MenuItemPlace& a, const menu::MenuItemPlace& b) { return a.Left < b.Left; };
  const auto [leftmost, rightmost] =
      std::minmax_element(std::begin(menu::kMenuItems), std::end(menu::kMenuItems), byLeft);
  const auto highest = std::min_element(std::begin(menu::kMenuItems), std::end(menu::kMenuItems), byTop);
  return {(leftmost->Left + rightmost->Left) / 2, highest->Top / 3};
}

POINT OffEverySpot(const menu::LayoutProfile& profile) {
  // The middle of the empty stretch between the help spot in the top left
  // corner and the start area in the picture's middle.
  const menu::StartScreenSpots spots = menu::SpotsOfProfile(profile);
  const POINT p{(spots.HelpSpot.Right + spots.StartSpot.Left) / 2, (spots.HelpSpot.Bottom + spots.StartSpot.Top) / 2};
  EXPECT_EQ(menu::StartScreenHitTest(spots, /*testOnly=*/true, p.x, p.y), menu::StartTarget::None)
      << "the layout put a spot at " << p.x << ", " << p.y << ": the tests need another point that misses";
  return p;
}

std::optional<POINT> InDefaultStartAreaOnly(const menu::LayoutProfile& profile) {
  const menu::SpotRect& row0 = menu::DefaultLayoutProfile().Start;
  const std::array<POINT, 4> corners{
      {{row0.Left, row0.Top}, {row0.Right, row0.Top}, {row0.Left, row0.Bottom}, {row0.Right, row0.Bottom}}};
  const menu::StartScreenSpots spots = menu::SpotsOfProfile(profile);
  for (const POINT& corner : corners)
    if (menu::StartScreenHitTest(spots, /*testOnly=*/true, corner.x, corner.y) == menu::StartTarget::None)
      return corner;
  return std::nullopt;
}

}  // namespace qrvl::test

// Product configuration of this deployment: the accepted CD volume labels,
// the layout profiles of the start picture, and the two web addresses.
// Everything that names a product lives here and nowhere else.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace qrvl::menu {

// A hot spot or menu item in picture pixels, origin at the picture's top
// left; all four bounds inclusive; all zero until a profile is applied.
struct SpotRect {
  int Left = 0;
  int Right = 0;
  int Top = 0;
  int Bottom = 0;
  bool Contains(int x, int y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
  bool operator==(const SpotRect&) const = default;
};

struct LayoutProfile {
  std::array<std::string_view, 2> Labels;  // upper case; empty = unused
  std::string_view Title;
  bool TestOnly = false;
  int AboutLeft = 0;
  SpotRect Maker;
  SpotRect Start;
};

// Rows 1 to 11, in the order they are tried.
std::span<const LayoutProfile> LayoutProfileRows();
// Row 0: any disc that is not a known product CD, or has no row of its own.
const LayoutProfile& DefaultLayoutProfile();

// The 16 accepted volume labels (upper case): those of rows 1 to 11 and two
// product CDs that use the default layout.
std::span<const std::string_view> AcceptedCdLabels();

std::string_view PublisherWebAddress();
std::string_view MakerWebAddress();

}  // namespace qrvl::menu

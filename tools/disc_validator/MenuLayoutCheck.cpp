// The pictures against the places the menu window gives them: the hot spots
// of the layout profile on the start picture, the items on the menu picture.
#include <algorithm>
#include <iterator>
#include <vector>

#include "Checks.h"

namespace qrvl::discvalidator {

using menu::MenuItem;
using menu::SpotRect;

// The order must match the indices of sizes.Over and sizes.Pressed, which CheckMenuPicture reads
// with the same index.
const MenuItemPictures kMenuItemPictures[3] = {
    {MenuItem::Test, "test", startup::kTestOverPicture, startup::kTestPressedPicture},
    {MenuItem::Practice, "practice", startup::kPracticeOverPicture, startup::kPracticePressedPicture},
    {MenuItem::End, "end", startup::kEndOverPicture, startup::kEndPressedPicture},
};

namespace {


std::string Bounds(const SpotRect& r) {
  return "x " + std::to_string(r.Left) + " to " + std::to_string(r.Right) + ", y " + std::to_string(r.Top) + " to " +
         std::to_string(r.Bottom);
}

// A hot spot is clicked on the start picture as the window shows it: the
// picture cut to the window, which takes the menu picture's size.
void CheckSpot(const char* name, const SpotRect& spot, PictureSize shown, Findings& out) {
  const std::string where = std::string(name) + " (" + Bounds(spot) + ")";
  // Right and Bottom are compared with >=, so they are taken as inclusive pixels. With a window
  // 640 wide, Left 639 is clickable, Right 640 warns, and Left 640 is an error.
  if (spot.Left >= shown.Width || spot.Top >= shown.Height) {
    out.Error(where + " lies outside the start picture as the window shows it (" + SizeText(shown) +
              "): it cannot be clicked");
  } else if (spot.Right >= shown.Width || spot.Bottom >= shown.Height) {
    out.Warning(where + " runs past the start picture as the window shows it (" + SizeText(shown) + ")");
  }
}

void CheckStartPicture(const MenuPictureSizes& sizes, const menu::LayoutProfile& profile, bool testOnly,
                       Findings& out) {
  // Without the start picture's size, no spot can be checked.
  if (!sizes.MainStart) return;
  PictureSize shown = *sizes.MainStart;
  if (sizes.Main) {
    if (*sizes.Main != *sizes.MainStart) {
      out.Warning(std::string(startup::kMainStartPicture) + " is " + SizeText(*sizes.MainStart) +
                  " but the window takes the " + "menu picture's size, " + SizeText(*sizes.Main) +
                  ": the start picture is cut or leaves a bare strip");
    }
    // Each side is the smaller of the two pictures: a start picture of 800x600 under a 640x480
    // menu picture is shown as 640x480.
    shown.Width = std::min(shown.Width, sizes.Main->Width);
    shown.Height = std::min(shown.Height, sizes.Main->Height);
  }
  const menu::StartScreenSpots spots = menu::SpotsOfProfile(profile);
  CheckSpot("the help spot", spots.HelpSpot, shown, out);
  CheckSpot("the about spot", spots.AboutSpot, shown, out);
  CheckSpot("the publisher's web-site spot", spots.PublisherSpot, shown, out);
  CheckSpot("the maker's web-site spot", spots.MakerSpot, shown, out);
  CheckSpot("the start area", spots.StartSpot, shown, out);
  // The end area is only checked for test-only courses.
  if (testOnly) CheckSpot("the end area of a test-only course", menu::kEndSpot, shown, out);
}

// Position comes from the menu's place for the item, size from its pointer-over picture.
struct PlacedItem {
  const MenuItemPictures* Pictures;
  int Left, Top, Width, Height;
};

void CheckItem(const PlacedItem& item, const std::optional<PictureSize>& pressed, PictureSize menu, Severity level,
               Findings& out) {
  const std::string name =
      std::string("the ") + item.Pictures->Name + " item's picture " + std::string(item.Pictures->OverPath);
  // The item's right and bottom edges are its left and top plus its size.
  if (item.Left + item.Width > menu.Width || item.Top + item.Height > menu.Height) {
    out.Add(level, name + " (" + SizeText({item.Width, item.Height}) + " at " + std::to_string(item.Left) + "," +
                       std::to_string(item.Top) + ") runs past the menu picture (" + SizeText(menu) + ")");
  }
  // Compared only when the pressed picture's size is known.
  if (pressed && (pressed->Width != item.Width || pressed->Height != item.Height)) {
    out.Add(level, std::string("the ") + item.Pictures->Name + " item's pressed picture " +
                       std::string(item.Pictures->PressedPath) + " is " + SizeText(*pressed) +
                       ", its pointer-over picture " + SizeText({item.Width, item.Height}) +
                       ": the highlight changes size under the pressed button");
  }
}

bool Overlap(const PlacedItem& a, const PlacedItem& b) {
  // The rectangles are half-open, so edges that only touch do not overlap: a at 0 width 100 and b
  // at 100 give 100 < 100, false.
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
}

void CheckMenuPicture(const MenuPictureSizes& sizes, bool testOnly, Findings& out) {
  if (!sizes.Main) return;
  // A test-only course never shows the menu: what is wrong there does no harm.
  const Severity level = testOnly ? Severity::Warning : Severity::Error;
  if (testOnly) out.Info("a test-only course never shows the menu picture; its items are checked all the same");
  std::vector<PlacedItem> placed;
  for (size_t i = 0; i < std::size(kMenuItemPictures); ++i) {
    const std::optional<PictureSize>& over = sizes.Over[i];
    const menu::MenuItemPlace* place = menu::PlaceOf(kMenuItemPictures[i].Item);
    // Items lacking a pointer-over picture size or a place on the menu are left out of every check
    // here, including overlap.
    if (!over || place == nullptr) continue;
    placed.push_back({&kMenuItemPictures[i], place->Left, place->Top, over->Width, over->Height});
    CheckItem(placed.back(), sizes.Pressed[i], *sizes.Main, level, out);
  }
  // Each pair is tested once, and the message names the item earlier in kMenuItemPictures as the
  // one highlighted.
  for (size_t a = 0; a < placed.size(); ++a) {
    for (size_t b = a + 1; b < placed.size(); ++b) {
      if (Overlap(placed[a], placed[b]))
        out.Warning(std::string("the ") + placed[a].Pictures->Name + " and " + placed[b].Pictures->Name +
                    " items overlap on the menu picture: the pointer highlights the " + placed[a].Pictures->Name +
                    " item there");
    }
  }
}

}  // namespace

void CheckMenuLayout(const MenuPictureSizes& sizes, const menu::LayoutProfile& profile, bool testOnly, Findings& out) {
  CheckStartPicture(sizes, profile, testOnly, out);
  CheckMenuPicture(sizes, testOnly, out);
}

}  // namespace qrvl::discvalidator

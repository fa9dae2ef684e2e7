// How pictures laid out in their own pixels meet a display set to another
// scale than 100%: sizes and places on the screen, and the way back from a
// screen point to the picture pixel under it.
#pragma once

#include "menu/MenuGeometry.h"

namespace qrvl::menu {

// The screen pixels per picture pixel as a fraction (96/96 at 100%). Kept
// exact, so that 150% maps 2 picture pixels onto exactly 3 screen pixels.
class DisplayScale {
 public:
  DisplayScale() = default;
  // Screen pixels `numerator` per `denominator` picture pixels; a fraction
  // that is not positive stands for 100%.
  DisplayScale(int numerator, int denominator);
  // The scale of a display of `dpi` dots per inch (96 is 100%); an unknown
  // (zero or negative) dpi counts as 96.
  static DisplayScale FromDpi(int dpi) { return {dpi, 96}; }

  int Numerator() const { return numerator_; }
  int Denominator() const { return denominator_; }
  bool IsIdentity() const { return numerator_ == denominator_; }

  // A size on the screen: a picture's width, a window's, a font's height;
  // rounded to the nearest pixel, halves up. Never 0 for a length above 0.
  int Length(int pictureLength) const;
  // The first screen pixel whose picture pixel (ToPicture) is `picturePos` or
  // beyond: where something placed at that picture pixel begins.
  int ScreenStart(int picturePos) const;
  // The picture pixel under screen pixel `screenPos` (rounded down, also for
  // points left of or above the window).
  int ToPicture(int screenPos) const;
  // The screen pixels that map back into the rectangle: every pixel of the
  // result maps (ToPicture) inside `r`, and no pixel outside it does.
  SpotRect ToScreen(const SpotRect& r) const;

  bool operator==(const DisplayScale&) const = default;

 private:
  int numerator_ = 1;  // reduced: 3/2, not 144/96
  int denominator_ = 1;
};

// The scale at which a picture of width by height fits an area of the screen:
// `wanted` when the scaled picture fits, else the largest that fits (which
// may be below 100% on a small screen). A size that is not positive keeps `wanted`.
DisplayScale FitScale(const DisplayScale& wanted, int width, int height, int areaWidth, int areaHeight);

// A window's rectangle on the screen; Right and Bottom exclusive, as Windows has them.
struct ScreenRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const ScreenRect&) const = default;
};

// `window` moved (never resized) as little as possible to lie inside
// `workArea`; a window larger than the work area keeps its top left corner on
// the work area's.
ScreenRect KeepInWorkArea(const ScreenRect& window, const ScreenRect& workArea);
// A window of width by height centred on `screen`, then kept on `workArea` as above.
ScreenRect CentreInWorkArea(int width, int height, const ScreenRect& screen, const ScreenRect& workArea);

}  // namespace qrvl::menu

#include "menu/DisplayScale.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace qrvl::menu {
namespace {

// Rounded towards minus infinity, also for negative numerators.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Slides [start, start + size) into [low, high): as little as possible, and
// onto `low` when it is longer than the room.
int Slide(int start, int size, int low, int high) {
  if (start + size > high) start = high - size;
  return std::max(start, low);
}

}  // namespace

DisplayScale::DisplayScale(int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return;
  const int g = std::gcd(numerator, denominator);
  numerator_ = numerator / g;
  denominator_ = denominator / g;
}

int DisplayScale::Length(int pictureLength) const {
  if (pictureLength <= 0) return std::max(pictureLength, 0);
  const int64_t scaled = FloorDiv(int64_t{pictureLength} * numerator_ * 2 + denominator_, int64_t{denominator_} * 2);
  return Clamp(std::max<int64_t>(scaled, 1));
}

int DisplayScale::ScreenStart(int picturePos) const {
  return Clamp(CeilDiv(int64_t{picturePos} * numerator_, denominator_));
}

int DisplayScale::ToPicture(int screenPos) const {
  return Clamp(FloorDiv(int64_t{screenPos} * denominator_, numerator_));
}

SpotRect DisplayScale::ToScreen(const SpotRect& r) const {
  // The last screen pixel of a picture pixel p is the one before the first of p + 1.
  return {ScreenStart(r.Left), ScreenStart(r.Right + 1) - 1, ScreenStart(r.Top), ScreenStart(r.Bottom + 1) - 1};
}

DisplayScale FitScale(const DisplayScale& wanted, int width, int height, int areaWidth, int areaHeight) {
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return wanted;
  if (wanted.Length(width) <= areaWidth && wanted.Length(height) <= areaHeight) return wanted;
  // The narrower of the two ratios; Length rounds areaWidth/width * width back to areaWidth.
  if (int64_t{areaWidth} * height <= int64_t{areaHeight} * width) return {areaWidth, width};
  return {areaHeight, height};
}

ScreenRect KeepInWorkArea(const ScreenRect& window, const ScreenRect& workArea) {
  const int left = Slide(window.Left, window.Width(), workArea.Left, workArea.Right);
  const int top = Slide(window.Top, window.Height(), workArea.Top, workArea.Bottom);
  return {left, top, left + window.Width(), top + window.Height()};
}

ScreenRect CentreInWorkArea(int width, int height, const ScreenRect& screen, const ScreenRect& workArea) {
  const int left = screen.Left + (screen.Width() - width) / 2;
  const int top = screen.Top + (screen.Height() - height) / 2;
  return KeepInWorkArea({left, top, left + width, top + height}, workArea);
}

}  // namespace qrvl::menu

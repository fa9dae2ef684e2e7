// The menu window at the display's scale: the pictures resampled for it, the
// window sized and kept on the work area, and the pointer mapped back into
// picture pixels, where the layout profiles' numbers hold.
#include <windowsx.h>

#include "Dpi.h"
#include "MenuWindow.h"

namespace qrvl::starter {

namespace {

template <typename Scaled>
void ScaleInto(Scaled& picture, const menu::DisplayScale& scale) {
  picture.Shown.ScaleFrom(picture.Original, scale.Length(picture.Original.Width()),
                          scale.Length(picture.Original.Height()));
}

RECT WindowRect(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  return r;
}

}  // namespace

void MenuWindow::ApplyScale(const menu::DisplayScale& wanted) {
  // Large enough for the display, small enough for its work area.
  const win::MonitorAreas areas = win::MonitorOf(WindowRect(Handle()));
  const menu::DisplayScale scale =
      menu::FitScale(wanted, menu_.Original.Width(), menu_.Original.Height(), areas.Work.Width(), areas.Work.Height());
  ScaleInto(start_, scale);
  ScaleInto(menu_, scale);
  for (ItemPictures& item : items_) {
    ScaleInto(item.Over, scale);
    ScaleInto(item.Pressed, scale);
  }
  scale_ = scale;
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

// Borderless, so the window is its client area: the menu picture's size at
// the scale, centred on its monitor and kept off the taskbar.
void MenuWindow::PlaceOnScreen() {
  const int width = scale_.Length(menu_.Original.Width()), height = scale_.Length(menu_.Original.Height());
  const win::MonitorAreas areas = win::MonitorOf(WindowRect(Handle()));
  const menu::ScreenRect r = menu::CentreInWorkArea(width, height, areas.Screen, areas.Work);
  ::SetWindowPos(Handle(), nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moved to a monitor of another scale: the system suggests where the window
// goes and how large it becomes; the pictures are resampled for the new
// scale, and a window too large for that monitor's work area is made smaller.
void MenuWindow::DpiChanged(int dpi, const RECT& suggested) {
  const menu::ScreenRect place = win::ToScreenRect(suggested);
  const win::MonitorAreas areas = win::MonitorOf(suggested);
  const menu::DisplayScale scale = menu::FitScale(menu::DisplayScale::FromDpi(dpi), menu_.Original.Width(),
                                                  menu_.Original.Height(), areas.Work.Width(), areas.Work.Height());
  const int width = scale.Length(menu_.Original.Width()), height = scale.Length(menu_.Original.Height());
  const menu::ScreenRect r =
      menu::KeepInWorkArea({place.Left, place.Top, place.Left + width, place.Top + height}, areas.Work);
  ::SetWindowPos(Handle(), nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyScale(scale);
}

int MenuWindow::PictureX(LPARAM lParam) const { return scale_.ToPicture(GET_X_LPARAM(lParam)); }
int MenuWindow::PictureY(LPARAM lParam) const { return scale_.ToPicture(GET_Y_LPARAM(lParam)); }

}  // namespace qrvl::starter

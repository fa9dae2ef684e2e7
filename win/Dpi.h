// The display scale a window is shown at, and the monitor it is on.
#pragma once

#include <windows.h>

#include "menu/DisplayScale.h"

namespace qrvl::win {

// The dots per inch of the window's monitor (96 at 100%): GetDpiForWindow
// where the system has it (looked up at run time, as the release program
// also runs on versions without it), else the screen's LOGPIXELSY.
int WindowDpi(HWND hwnd);
inline menu::DisplayScale WindowScale(HWND hwnd) { return menu::DisplayScale::FromDpi(WindowDpi(hwnd)); }

struct MonitorAreas {
  menu::ScreenRect Screen;
  menu::ScreenRect Work;  // without the taskbar
};
// The monitor that holds most of the rectangle (the nearest when none does).
MonitorAreas MonitorOf(const RECT& r);

inline menu::ScreenRect ToScreenRect(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

// CreateFont's height (negative: of the characters, positive: of their cell)
// as laid out at 100%, made for the scale.
inline int ScaledFontHeight(int height, const menu::DisplayScale& scale) {
  return height < 0 ? -scale.Length(-height) : scale.Length(height);
}

}  // namespace qrvl::win

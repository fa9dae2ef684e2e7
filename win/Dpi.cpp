/*
 * WindowDpi asks the system for the window's own DPI where that call exists, else reads the device
 * context's vertical DPI, and uses 96 when both fail. MonitorOf reads the nearest monitor's full
 * and work areas, else falls back to the primary screen's size and the system work area.
 */
#include "Dpi.h"

#include "Handles.h"

namespace qrvl::win {

int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once, on the first call; null where user32 has no such export.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && hwnd) {
    // A zero answer falls through to the device context.
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  }
  // With a null hwnd, GetDC gives the whole screen's DC.
  WindowDc dc(hwnd);
  const int dpi = dc.Get() ? ::GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : 96;
}

MonitorAreas MonitorOf(const RECT& r) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (::GetMonitorInfoA(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info))
    return {ToScreenRect(info.rcMonitor), ToScreenRect(info.rcWork)};
  RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  const menu::ScreenRect screen = ToScreenRect(work);
  if (::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return {screen, ToScreenRect(work)};
  return {screen, screen};
}

}  // namespace qrvl::win

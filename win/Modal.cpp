#include "Modal.h"

#include <vector>

#include "SystemLibraries.h"

namespace qrvl::win {
namespace {

struct Disabled {
  HWND modal;
  std::vector<HWND> windows;
};

BOOL CALLBACK DisableOne(HWND hwnd, LPARAM lp) {
  auto* d = reinterpret_cast<Disabled*>(lp);
  if (hwnd != d->modal && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
    ::EnableWindow(hwnd, FALSE);
    d->windows.push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

void RunModal(HWND hwnd, const bool& done) {
  LoadCommonControls();  // for what the window shows; loaded with the first one
  Disabled disabled{hwnd, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&disabled));
  ::ShowWindow(hwnd, SW_SHOW);
  ::SetForegroundWindow(hwnd);
  ::UpdateWindow(hwnd);
  MSG msg;
  while (!done && ::IsWindow(hwnd)) {
    const BOOL r = ::GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      break;
    }
    if (r == -1) break;
    // Tab, Enter and Esc work in the modal window as in a dialog.
    if (::IsDialogMessageA(hwnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  for (HWND w : disabled.windows)
    if (::IsWindow(w)) ::EnableWindow(w, TRUE);
}

}  // namespace qrvl::win

// The floor: a program that only opens a window and paints it.
#include <windows.h>

// Window procedure: fills the invalid rectangle gray on WM_PAINT, quits on WM_DESTROY and passes
// every other message to the default handler.
static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    // The BeginPaint/EndPaint pair validates the update region; without it, Windows would keep
    // sending WM_PAINT.
    HDC dc = ::BeginPaint(h, &ps);
    ::FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    ::EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(h, m, w, l);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.lpszClassName = "QrvlMinimalWindow";
  ::RegisterClassA(&wc);
  // WS_POPUP gives a borderless 640x480 window with no caption at (100, 100).
  HWND h = ::CreateWindowExA(WS_EX_APPWINDOW, wc.lpszClassName, "minimal", WS_POPUP, 100, 100, 640, 480, nullptr,
                             nullptr, inst, nullptr);
  ::ShowWindow(h, SW_SHOW);
  ::UpdateWindow(h);
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
  return 0;
}

// Base of every window of ours: one static window procedure per class, bound to
// its object at WM_NCCREATE. No exception leaves a window procedure: it goes to
// the standard error report.
#pragma once

#include <windows.h>

namespace qrvl::win {

// Sizes the window so that its client area is exactly width by height, for
// its present frame, and centres it on the whole screen (not the work area).
// Dialogs that are not a Window of ours use it too.
void SetClientSizeCentred(HWND hwnd, int width, int height);

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }

 protected:
  // Registers the class once per process; later calls do nothing.
  static void RegisterWindowClass(const char* className, HCURSOR cursor, HBRUSH background, UINT style = 0);
  // Creates the native window; throws PlatformError when that fails.
  void CreateHandle(const char* className, const char* caption, DWORD style, DWORD exStyle, int x, int y, int width,
                    int height, HWND parent = nullptr);
  void DestroyHandle();

  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // Client area of exactly this size, centred on the screen.
  void SetClientSizeCentred(int width, int height) { win::SetClientSizeCentred(hwnd_, width, height); }

 private:
  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
};

}  // namespace qrvl::win

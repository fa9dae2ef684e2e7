/*
 * Binds each native window to its Window object. CreateHandle passes this as the creation
 * parameter, and StaticWndProc stores it in GWLP_USERDATA at WM_NCCREATE, then routes messages to
 * the virtual HandleMessage. No exception escapes a message handler; each one goes to the
 * Application error report. At WM_NCDESTROY the binding is cleared on both sides.
 */
#include "Window.h"

#include <string>

#include "Application.h"
#include "Errors.h"

namespace qrvl::win {

// During this base destructor, the virtual dispatch of messages sent by DestroyWindow reaches only
// Window::HandleMessage.
Window::~Window() { DestroyHandle(); }

void Window::RegisterWindowClass(const char* className, HCURSOR cursor, HBRUSH background, UINT style) {
  WNDCLASSEXA existing{sizeof(existing)};
  // An existing class is kept as first registered, with its cursor, brush and style, even if this
  // call passes different ones.
  if (::GetClassInfoExA(::GetModuleHandleA(nullptr), className, &existing)) return;
  WNDCLASSEXA wc{sizeof(wc)};
  wc.style = style;
  wc.lpfnWndProc = &Window::StaticWndProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  wc.hIcon = ::LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
  if (!::RegisterClassExA(&wc)) ThrowLastError(std::string("Cannot register window class ") + className);
}

void Window::CreateHandle(const char* className, const char* caption, DWORD style, DWORD exStyle, int x, int y,
                          int width, int height, HWND parent) {
  // Passing this as the creation parameter is what lets StaticWndProc find the object at
  // WM_NCCREATE.
  HWND h = ::CreateWindowExA(exStyle, className, caption, style, x, y, width, height, parent, nullptr,
                             ::GetModuleHandleA(nullptr), this);
  if (!h) ThrowLastError(std::string("Cannot create window ") + className);
}

void Window::DestroyHandle() {
  if (hwnd_) {
    HWND h = hwnd_;
    ::DestroyWindow(h);  // WM_NCDESTROY clears hwnd_
    // hwnd_ is cleared even if DestroyWindow failed.
    hwnd_ = nullptr;
  }
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(hwnd_, msg, wParam, lParam);
}

void SetClientSizeCentred(HWND hwnd, int width, int height) {
  RECT r{0, 0, width, height};
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
  ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const int sw = ::GetSystemMetrics(SM_CXSCREEN);
  const int sh = ::GetSystemMetrics(SM_CYSCREEN);
  ::SetWindowPos(hwnd, nullptr, (sw - w) / 2, (sh - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    self = static_cast<Window*>(cs->lpCreateParams);
    // hwnd_ is set before any handler runs, so Handle() is valid even during creation messages.
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE find no object and get default handling.
  if (!self) return ::DefWindowProcA(hwnd, msg, wParam, lParam);

  LRESULT result = 0;
  try {
    result = self->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& e) {
    // After an exception the message returns 0.
    Application::Instance().ShowException(e);
  } catch (...) {
    Application::Instance().ShowErrorText("Unexpected error");
  }
  // Clearing the pointer after the last message means no message can reach the object through a
  // stale pointer.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace qrvl::win

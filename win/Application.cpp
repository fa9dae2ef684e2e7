/*
 * Application keeps one process-wide instance, made on first use, that holds the title, the main
 * window, the screen cursor and an end-of-loop flag. The message boxes, the cursor calls and both
 * message loops read that shared state. Run pumps messages until WM_QUIT or a failed GetMessage.
 * Terminate posts the quit. ProcessMessages drains the queue from inside a long step; when it
 * meets WM_QUIT it sets the flag, so Run stops too.
 */
#include "Application.h"

namespace qrvl::win {

// A function-local static, built on the first call and shared by every caller after it.
Application& Application::Instance() {
  static Application app;
  return app;
}

void Application::SetTitle(const std::string& title) {
  title_ = title;
  if (main_) ::SetWindowTextA(main_, title_.c_str());
}

void Application::SetMainWindow(HWND hwnd) { main_ = hwnd; }

void Application::ShowException(const std::exception& e) { ShowErrorText(e.what()); }

void Application::ShowErrorText(const std::string& text) {
  HCURSOR saved = screenCursor_;
  SetScreenCursor(nullptr);  // nobody should read an error under an hourglass
  ::MessageBoxA(main_ && ::IsWindowVisible(main_) ? main_ : nullptr, text.c_str(), title_.c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  // Puts back the cursor of the step that failed, e.g. the hourglass of a BusyCursor that is still
  // alive.
  SetScreenCursor(saved);
}

void Application::ShowInformation(const std::string& text) {
  ::MessageBoxA(main_ && ::IsWindowVisible(main_) ? main_ : nullptr, text.c_str(), title_.c_str(),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void Application::SetScreenCursor(HCURSOR cursor) {
  screenCursor_ = cursor;
  if (cursor) {
    ::SetCursor(cursor);
  } else {
    // Let the window under the pointer choose its cursor again.
    POINT p;
    if (::GetCursorPos(&p)) ::SetCursorPos(p.x, p.y);
  }
}

void Application::ProcessMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit is removed from the queue here, so only the flag tells an outer or later Run to
    // stop.
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

int Application::Run() {
  MSG msg;
  while (!terminated_) {
    const BOOL r = ::GetMessageA(&msg, nullptr, 0, 0);
    // 0 is WM_QUIT and -1 is a failed call; either one ends the loop.
    if (r == 0 || r == -1) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // Set on every way out, so a later Terminate posts no second quit.
  terminated_ = true;
  return 0;
}

void Application::Terminate() {
  if (!terminated_) ::PostQuitMessage(0);
}

// The destructor puts back null, not whatever screen cursor was set before.
BusyCursor::BusyCursor() { Application::Instance().SetScreenCursor(::LoadCursor(nullptr, IDC_WAIT)); }
BusyCursor::~BusyCursor() { Application::Instance().SetScreenCursor(nullptr); }

}  // namespace qrvl::win

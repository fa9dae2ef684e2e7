#include "AboutWindow.h"

#include "Dpi.h"
#include "Handles.h"
#include "Modal.h"

namespace qrvl::starter {
namespace {

constexpr DWORD kPauseBeforeShowingMs = 200;

}  // namespace

void AboutWindow::ShowModal(const std::string& picturePath) {
  RegisterWindowClass(kAboutWindowClass, ::LoadCursor(nullptr, IDC_HAND), nullptr);
  CreateHandle(kAboutWindowClass, "", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 1, 1);
  RealisatieImage.LoadFromFile(picturePath);
  // The window is asked for with the button going down on the about spot.
  // This short wait lets the user's release come before the window lies
  // under the pointer (a release it did not see go down closes nothing).
  ::Sleep(kPauseBeforeShowingMs);
  // At the display's scale, as the menu shows its pictures; smaller when
  // that would not fit the work area.
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  const win::MonitorAreas areas = win::MonitorOf(r);
  const menu::DisplayScale scale = menu::FitScale(win::WindowScale(Handle()), RealisatieImage.Width(),
                                                  RealisatieImage.Height(), areas.Work.Width(), areas.Work.Height());
  shown_.ScaleFrom(RealisatieImage, scale.Length(RealisatieImage.Width()), scale.Length(RealisatieImage.Height()));
  const menu::ScreenRect place = menu::CentreInWorkArea(shown_.Width(), shown_.Height(), areas.Screen, areas.Work);
  ::SetWindowPos(Handle(), nullptr, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  win::RunModal(Handle(), closed_);
  DestroyHandle();
}

void AboutWindow::RealisatieImageClick() { closed_ = true; }

LRESULT AboutWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      win::PaintDc dc(Handle());
      shown_.Draw(dc.Get(), 0, 0);
      return 0;
    }
    case WM_LBUTTONDOWN: pressed_ = true; return 0;
    case WM_LBUTTONUP:  // a click: pressed and released on the picture
      if (pressed_) RealisatieImageClick();
      pressed_ = false;
      return 0;
    case WM_CLOSE: closed_ = true; return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::starter

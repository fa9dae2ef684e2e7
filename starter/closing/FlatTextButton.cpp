#include "FlatTextButton.h"

#include <windowsx.h>

#include "Handles.h"

namespace qrvl::starter {

void FlatTextButton::Create(HWND parent, int left, int top, int width, int height) {
  // No CS_DBLCLKS: a quick second click is a click like the first.
  RegisterWindowClass(kSpeedButtonClass, ::LoadCursor(nullptr, IDC_HAND), nullptr);
  CreateHandle(kSpeedButtonClass, "", WS_CHILD | WS_VISIBLE, 0, left, top, width, height, parent);
}

void FlatTextButton::SetCaption(const std::string& caption) {
  ::SetWindowTextA(Handle(), caption.c_str());
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

void FlatTextButton::SetFont(HFONT font) {
  if (font == font_) return;  // moves over the button come often; repaint only on a change
  font_ = font;
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

// Transparent: whatever the parent paints as its background is our background.
void FlatTextButton::PaintParentBackground(HDC dc) {
  HWND parent = ::GetParent(Handle());
  POINT origin{0, 0};
  ::MapWindowPoints(Handle(), parent, &origin, 1);
  POINT old;
  ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
  ::SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void FlatTextButton::Paint(HDC dc) {
  PaintParentBackground(dc);
  RECT r;
  ::GetClientRect(Handle(), &r);
  if (down_) ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);  // the flat button's pressed look
  ::InflateRect(&r, -1, -1);
  if (down_) ::OffsetRect(&r, 1, 1);

  char text[256] = {};  // a caption is a word or two; a longer one is cut, as the button could not show it
  const int length = ::GetWindowTextA(Handle(), text, sizeof text);
  if (length == 0) return;
  HGDIOBJ font = font_ ? static_cast<HGDIOBJ>(font_) : ::GetStockObject(DEFAULT_GUI_FONT);
  win::SelectedObject selected(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, fontColor_);
  ::DrawTextA(dc, text, length, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool FlatTextButton::Inside(int x, int y) const {
  RECT r;
  ::GetClientRect(Handle(), &r);
  return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

void FlatTextButton::MouseMove(int x, int y) {
  if (tracking_ && Inside(x, y) != down_) {
    down_ = !down_;
    ::InvalidateRect(Handle(), nullptr, FALSE);
  }
  // Also while the button is held and the pointer is elsewhere: the moves are ours then.
  if (OnMouseMove) OnMouseMove();
}

void FlatTextButton::MouseUp() {
  const bool click = down_;
  tracking_ = false;
  down_ = false;
  if (::GetCapture() == Handle()) ::ReleaseCapture();
  ::InvalidateRect(Handle(), nullptr, FALSE);
  if (click) Click();  // released over the button: a click
}

void FlatTextButton::Click() {
  if (OnClick) OnClick();
}

LRESULT FlatTextButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;  // the paint draws the background itself
    case WM_PAINT: {
      win::PaintDc dc(Handle());
      Paint(dc.Get());
      return 0;
    }
    case WM_LBUTTONDOWN:
      tracking_ = true;
      down_ = true;
      ::SetCapture(Handle());
      ::InvalidateRect(Handle(), nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE: MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONUP:
      if (tracking_) MouseUp();
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != Handle() && tracking_) {
        tracking_ = down_ = false;
        ::InvalidateRect(Handle(), nullptr, FALSE);
      }
      return 0;
    case WM_GETDLGCODE:
      // A button to the dialog keys: its '&' key clicks it (BM_CLICK); it never takes the focus.
      return DLGC_BUTTON;
    case BM_CLICK: Click(); return 0;
    case WM_SETFONT: SetFont(reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::starter

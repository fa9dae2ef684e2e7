#include "SkinDialogs.h"

#include "Modal.h"
#include "Skin.h"

namespace qrvl::installer {

void SkinMessageDialog::ShowModal() {
  RegisterWindowClass(className_, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  CreateHandle(className_, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME, 0, 0, 327,
               143);
  FormCreate();
  SetClientSizeCentred(327, 143);
  FormShow();
  win::RunModal(Handle(), closed_);
  DestroyHandle();
}

void SkinMessageDialog::FormCreate() {
  Image = ::LoadIcon(nullptr, stockIcon_);
  const Skin& skin = Skin::Current();
  const DWORD labelStyle = WS_CHILD | WS_VISIBLE | (wrap_ ? 0u : static_cast<DWORD>(SS_LEFTNOWORDWRAP));
  MessageLabel = ::CreateWindowExA(0, "STATIC", "", labelStyle, 72, 32, wrap_ ? 241 : 240, 41, Handle(), nullptr,
                                   nullptr, nullptr);
  OKButton = ::CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 126, 80, 75, 25,
                               Handle(), reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  for (HWND h : {MessageLabel, OKButton}) ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(skin.Font()), TRUE);
}

void SkinMessageDialog::FormShow() {
  ::SetWindowTextA(Handle(), TitleText.c_str());
  ::SetWindowTextA(MessageLabel, MessageText.c_str());
  if (!wrap_) {
    // One line, as wide as the text.
    HDC dc = ::GetDC(MessageLabel);
    HGDIOBJ old = ::SelectObject(dc, Skin::Current().Font());
    SIZE size{};
    ::GetTextExtentPoint32A(dc, MessageText.c_str(), static_cast<int>(MessageText.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(MessageLabel, dc);
    ::SetWindowPos(MessageLabel, nullptr, 0, 0, size.cx + 2, size.cy + 2, SWP_NOMOVE | SWP_NOZORDER);
  }
  ::SetFocus(OKButton);
}

LRESULT SkinMessageDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const Skin& skin = Skin::Current();
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(Handle(), &r);
      skin.DrawPanel(reinterpret_cast<HDC>(wParam), r);
      ::DrawIconEx(reinterpret_cast<HDC>(wParam), 24, 24, Image, 32, 32, 0, nullptr, DI_NORMAL);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      ::SetTextColor(reinterpret_cast<HDC>(wParam), skin.Colour("Label", "Text", RGB(230, 230, 230)));
      ::SetBkColor(reinterpret_cast<HDC>(wParam), skin.Colour("Panel", "Face", RGB(58, 58, 58)));
      return reinterpret_cast<LRESULT>(skin.PanelBrush());
    case WM_DRAWITEM:
      skin.DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) OKButtonClick();  // OK, Enter, Esc
      return 0;
    case WM_CLOSE:
      OKButtonClick();
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

namespace {

template <typename Form>
void ShowSkinDialog(const std::string& title, const std::string& message) {
  Form form;
  form.TitleText = title;
  form.MessageText = message;
  form.ShowModal();
}

}  // namespace

void ShowSkinError(const std::string& title, const std::string& message) {
  ShowSkinDialog<SkinErrorDialog>(title, message);
}
void ShowSkinInfo(const std::string& title, const std::string& message) {
  ShowSkinDialog<SkinInfoDialog>(title, message);
}

}  // namespace qrvl::installer

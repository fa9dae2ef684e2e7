#include "SkinDialogs.h"

#include "Handles.h"
#include "Modal.h"
#include "Skin.h"

namespace qrvl::installer {
namespace {

// The dialogs' layout in client pixels: the stock icon top left, the message
// beside it, the OK button centred below.
constexpr int kClientWidth = 327, kClientHeight = 143;
constexpr int kIconLeft = 24, kIconTop = 24, kIconSize = 32;  // the system's large icon size
constexpr int kMessageLeft = 72, kMessageTop = 32;            // right of the icon, a little lower
constexpr int kMessageWidth = 241, kMessageHeight = 41;       // the error message wraps inside it
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr int kButtonLeft = (kClientWidth - kButtonWidth) / 2, kButtonTop = 80;
// GetTextExtentPoint32 measures the characters' advance; a glyph may paint a
// pixel past it, so a label sized to its text gets that much room each way.
constexpr int kGlyphOverhang = 2;

}  // namespace

void SkinMessageDialog::ShowModal() {
  RegisterWindowClass(className_, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  CreateHandle(className_, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME, 0, 0,
               kClientWidth, kClientHeight);
  FormCreate();
  // At the scale of the main window, whose skin the dialog shares.
  SetClientSizeCentred(skin_.Scaled(kClientWidth), skin_.Scaled(kClientHeight));
  FormShow();
  win::RunModal(Handle(), closed_);
  DestroyHandle();
}

void SkinMessageDialog::FormCreate() {
  Image = ::LoadIcon(nullptr, stockIcon_);
  const Skin& skin = skin_;
  const DWORD labelStyle = WS_CHILD | WS_VISIBLE | (wrap_ ? 0u : static_cast<DWORD>(SS_LEFTNOWORDWRAP));
  // The information label is sized to its one line of text when shown.
  const auto s = [&skin](int length) { return skin.Scaled(length); };
  MessageLabel = ::CreateWindowExA(0, "STATIC", "", labelStyle, s(kMessageLeft), s(kMessageTop), s(kMessageWidth),
                                   s(kMessageHeight), Handle(), nullptr, nullptr, nullptr);
  OKButton = ::CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, s(kButtonLeft),
                               s(kButtonTop), s(kButtonWidth), s(kButtonHeight), Handle(),
                               reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  for (HWND h : {MessageLabel, OKButton}) ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(skin.Font()), TRUE);
}

void SkinMessageDialog::FormShow() {
  ::SetWindowTextA(Handle(), TitleText.c_str());
  ::SetWindowTextA(MessageLabel, MessageText.c_str());
  if (!wrap_) {
    // One line, as wide as the text.
    SIZE size{};
    {
      win::WindowDc dc(MessageLabel);
      win::SelectedObject font(dc.Get(), skin_.Font());
      ::GetTextExtentPoint32A(dc.Get(), MessageText.c_str(), static_cast<int>(MessageText.size()), &size);
    }
    ::SetWindowPos(MessageLabel, nullptr, 0, 0, size.cx + kGlyphOverhang, size.cy + kGlyphOverhang,
                   SWP_NOMOVE | SWP_NOZORDER);
  }
  ::SetFocus(OKButton);
}

LRESULT SkinMessageDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const Skin& skin = skin_;
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(Handle(), &r);
      skin.DrawPanel(reinterpret_cast<HDC>(wParam), r);
      ::DrawIconEx(reinterpret_cast<HDC>(wParam), skin.Scaled(kIconLeft), skin.Scaled(kIconTop), Image,
                   skin.Scaled(kIconSize), skin.Scaled(kIconSize), 0, nullptr, DI_NORMAL);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      ::SetTextColor(reinterpret_cast<HDC>(wParam), skin.Colour("Label", "Text", RGB(230, 230, 230)));
      ::SetBkColor(reinterpret_cast<HDC>(wParam), skin.Colour("Panel", "Face", RGB(58, 58, 58)));
      return reinterpret_cast<LRESULT>(skin.PanelBrush());
    case WM_DRAWITEM: skin.DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) OKButtonClick();  // OK, Enter, Esc
      return 0;
    case WM_CLOSE: OKButtonClick(); return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

namespace {

template <typename Form>
void ShowSkinDialog(const Skin& skin, const std::string& title, const std::string& message) {
  Form form(skin);
  form.TitleText = title;
  form.MessageText = message;
  form.ShowModal();
}

}  // namespace

void ShowSkinError(const Skin& skin, const std::string& title, const std::string& message) {
  ShowSkinDialog<SkinErrorDialog>(skin, title, message);
}
void ShowSkinInfo(const Skin& skin, const std::string& title, const std::string& message) {
  ShowSkinDialog<SkinInfoDialog>(skin, title, message);
}

}  // namespace qrvl::installer

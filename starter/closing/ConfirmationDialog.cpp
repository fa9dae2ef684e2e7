#include "ConfirmationDialog.h"

#include "Application.h"
#include "Dpi.h"
#include "Modal.h"
#include "SystemLibraries.h"

namespace qrvl::starter {

using menu::UiLine;
namespace {

constexpr COLORREF kBackgroundColor = RGB(69, 69, 69);
constexpr COLORREF kTextColor = RGB(186, 171, 143);
constexpr int kDummyButtonId = 100;  // not IDOK or IDCANCEL: Enter and Esc must find no action

// The dialog's layout, in pixels of its client area.
struct Place {
  int Left, Top, Width, Height;
};
constexpr int kClientWidth = 314;
constexpr int kClientHeight = 162;
constexpr Place kYesButtonPlace{32, 131, 73, 25};
constexpr Place kNoButtonPlace{208, 131, 73, 25};
constexpr Place kQuestionBoxPlace{8, 8, 297, 121};
// Right of the client area, so never seen.
constexpr Place kDummyButtonPlace{350, 136, 17, 17};

// Arial, 12 pixels high: a negative height asks for the characters' height
// rather than the height of their cell.
constexpr int kFontHeight = -12;

HFONT CreateArialFont(bool bold, const menu::DisplayScale& scale) {
  return ::CreateFontA(win::ScaledFontHeight(kFontHeight, scale), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, "Arial");
}

// Shown over the menu window when it is on the screen, so that it cannot
// get lost behind it; alone otherwise.
HWND OwnerWindow() {
  HWND main = win::Application::Instance().MainWindow();
  return main && ::IsWindowVisible(main) ? main : nullptr;
}

// The layout is given for 100%; the dialog shows it at its display's scale.
Place Scaled(const Place& p, const menu::DisplayScale& scale) {
  return {scale.Length(p.Left), scale.Length(p.Top), scale.Length(p.Width), scale.Length(p.Height)};
}

}  // namespace

void ConfirmationDialog::Create() {
  background_.Reset(::CreateSolidBrush(kBackgroundColor));
  RegisterWindowClass(kConfirmationWindowClass, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  // A dialog frame without a system menu: no close button, no icons.
  CreateHandle(kConfirmationWindowClass, " ", WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME, 0, 0,
               kClientWidth, kClientHeight, OwnerWindow());
  const menu::DisplayScale scale = win::WindowScale(Handle());
  regularFont_.Reset(CreateArialFont(false, scale));
  boldFont_.Reset(CreateArialFont(true, scale));
  SetClientSizeCentred(scale.Length(kClientWidth), scale.Length(kClientHeight));
  CreateControls(scale);
}

void ConfirmationDialog::CreateControls(const menu::DisplayScale& scale) {
  for (FlatTextButton* button : {&YesButton, &NoButton}) {
    const Place place = Scaled(button == &YesButton ? kYesButtonPlace : kNoButtonPlace, scale);
    button->Create(Handle(), place.Left, place.Top, place.Width, place.Height);
    button->SetFont(Regular());
    button->SetFontColor(kTextColor);
  }
  YesButton.OnMouseMove = [this] { YesButtonMouseMove(); };
  NoButton.OnMouseMove = [this] { NoButtonMouseMove(); };
  YesButton.OnClick = [this] { YesButtonClick(); };
  NoButton.OnClick = [this] { NoButtonClick(); };

  win::LoadCommonControls();  // before the first edit and button this program makes
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  const Place questionBox = Scaled(kQuestionBoxPlace, scale), dummy = Scaled(kDummyButtonPlace, scale);
  QuestionBox = ::CreateWindowExA(
      0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | ES_CENTER, questionBox.Left,
      questionBox.Top, questionBox.Width, questionBox.Height, Handle(), nullptr, instance, nullptr);
  ::SendMessageA(QuestionBox, WM_SETFONT, reinterpret_cast<WPARAM>(Regular()), FALSE);
  // Outside the client area, so never seen: it holds the focus so that no
  // key answers the question.
  DummyButton = ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, dummy.Left,
                                  dummy.Top, dummy.Width, dummy.Height, Handle(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDummyButtonId)), instance, nullptr);
}

void ConfirmationDialog::SetCaption(const std::string& caption) { ::SetWindowTextA(Handle(), caption.c_str()); }

void ConfirmationDialog::SetQuestion(const std::string& text) { ::SetWindowTextA(QuestionBox, text.c_str()); }

int ConfirmationDialog::ShowModal() {
  modalResult_ = 0;
  answered_ = false;
  win::RunModal(Handle(), answered_);
  return modalResult_ != 0 ? modalResult_ : IDCANCEL;
}

void ConfirmationDialog::SetModalResult(int result) {
  modalResult_ = result;
  answered_ = true;
}

// --- pointer: the button under it turns bold ---------------------------------

void ConfirmationDialog::FormMouseMove() {
  YesButton.SetFont(Regular());
  NoButton.SetFont(Regular());
}

void ConfirmationDialog::QuestionBoxMouseMove() { FormMouseMove(); }

void ConfirmationDialog::YesButtonMouseMove() {
  YesButton.SetFont(Bold());
  NoButton.SetFont(Regular());
}

void ConfirmationDialog::NoButtonMouseMove() {
  YesButton.SetFont(Regular());
  NoButton.SetFont(Bold());
}

void ConfirmationDialog::YesButtonClick() { SetModalResult(IDYES); }
void ConfirmationDialog::NoButtonClick() { SetModalResult(IDNO); }

LRESULT ConfirmationDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(Handle(), &r);
      ::FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(background_.Get()));
      return 1;
    }
    case WM_CTLCOLORSTATIC:  // a read-only edit asks this
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, kTextColor);
      ::SetBkColor(dc, kBackgroundColor);
      return reinterpret_cast<LRESULT>(background_.Get());
    }
    case WM_MOUSEMOVE: FormMouseMove(); return 0;
    case WM_SETCURSOR:
      // The question is a control of its own: its moves show here first.
      if (reinterpret_cast<HWND>(wParam) == QuestionBox && HIWORD(lParam) == WM_MOUSEMOVE) QuestionBoxMouseMove();
      if (reinterpret_cast<HWND>(wParam) != Handle()) return FALSE;  // the control's own cursor
      break;
    case WM_COMMAND:
      // A click into the question would give it the focus; the keys stay with DummyButton.
      if (reinterpret_cast<HWND>(lParam) == QuestionBox && HIWORD(wParam) == EN_SETFOCUS) ::SetFocus(DummyButton);
      return 0;  // Enter, Esc and DummyButton have no action
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) ::SetFocus(DummyButton);
      return 0;
    case WM_SETFOCUS: ::SetFocus(DummyButton); return 0;
    case WM_CLOSE:
      SetModalResult(IDCANCEL);  // closed without an answer (Alt+F4): not a yes
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

bool AskConfirmation(const menu::UiTextTable& texts, const std::string& text) {
  ConfirmationDialog form;  // released on every way out
  form.Create();
  form.SetCaption(texts.Text(UiLine::ConfirmationCaption));
  form.SetQuestion(text);
  form.YesButton.SetCaption(texts.Text(UiLine::ConfirmationYes));
  form.NoButton.SetCaption(texts.Text(UiLine::ConfirmationNo));
  return form.ShowModal() == IDYES;
}

}  // namespace qrvl::starter

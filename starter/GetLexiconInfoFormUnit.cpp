#include "GetLexiconInfoFormUnit.h"

#include "Application.h"
#include "GetLexiconInfoFormCaptionUnit.h"

namespace qrvl::starter {

void TGetLexiconInfoForm::Create() {
  RegisterWindowClass(kLexiconWindowClass, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  // A top-level window (not message-only), so that the player can find it.
  CreateHandle(kLexiconWindowClass, "", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
  FormCreate();
}

void TGetLexiconInfoForm::FormCreate() { ::SetWindowTextA(Handle(), LexiconCaption().c_str()); }

void TGetLexiconInfoForm::FormDestroy() {}

LRESULT TGetLexiconInfoForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA:
      return 0;  // requests are not served yet
    case WM_QUERYENDSESSION: {
      // Windows is ending: let the user see the menu, and end with it.
      HWND main = win::Application::Instance().MainWindow();
      if (main) ::ShowWindow(main, SW_SHOW);
      win::Application::Instance().Terminate();
      return TRUE;
    }
    case WM_DESTROY:
      FormDestroy();
      break;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::starter

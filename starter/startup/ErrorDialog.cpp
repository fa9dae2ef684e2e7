/*
 * Shows an ownerless, task-modal error message box after resetting the screen cursor and loading
 * the common controls.
 */
#include "ErrorDialog.h"

#include <windows.h>

#include <string>

#include "Application.h"
#include "SystemLibraries.h"

namespace qrvl::starter {

void ShowErrorDialog(std::wstring_view caption, std::wstring_view message) {
  win::Application::Instance().SetScreenCursor(nullptr);
  win::LoadCommonControls();  // it may come before any other dialog
  // MessageBoxW needs null-terminated strings, which a string_view need not be, so both are copied
  // first.
  const std::wstring c(caption), m(message);
  ::MessageBoxW(nullptr, m.c_str(), c.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
}

}  // namespace qrvl::starter

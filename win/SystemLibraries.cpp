#include "SystemLibraries.h"

#include <commctrl.h>

#include <string>

namespace qrvl::win {

FARPROC SystemFunction(const char* library, const char* name) {
  char folder[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemDirectoryA(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return nullptr;
  const HMODULE module = ::LoadLibraryA((std::string(folder) + "\\" + library).c_str());
  return module ? ::GetProcAddress(module, name) : nullptr;
}

void LoadCommonControls() {
  static const bool loaded = [] {
    // By name, not from the system folder: the manifest's side-by-side entry
    // turns the name into version 6, which a path would bypass.
    const HMODULE module = ::LoadLibraryA("comctl32.dll");
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init = reinterpret_cast<InitFunction>(
        reinterpret_cast<void*>(module ? ::GetProcAddress(module, "InitCommonControlsEx") : nullptr));
    const INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    return init != nullptr && init(&classes) != FALSE;
  }();
  static_cast<void>(loaded);  // without them the dialogs still work, in the plain look
}

}  // namespace qrvl::win

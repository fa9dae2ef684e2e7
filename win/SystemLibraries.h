// System libraries that only some runs need (the save dialog, the common
// controls of the dialogs), loaded when first needed: every library loaded
// with the program is start-up time paid before the first window shows.
#pragma once

#include <windows.h>

namespace qrvl::win {

// The address of `name` in the system library `library`, loaded from the
// system folder (never the program's: the program runs from a disc anyone
// can press) and kept loaded; null when either cannot be found.
FARPROC SystemFunction(const char* library, const char* name);

template <typename Function>
Function SystemFunctionAs(const char* library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(SystemFunction(library, name)));
}

// Loads the common controls, the version the program's manifest names, and
// registers their classes: once per process, before the first dialog.
void LoadCommonControls();

}  // namespace qrvl::win

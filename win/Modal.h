#pragma once

#include <windows.h>

namespace qrvl::win {

// Shows hwnd and runs a message loop until done turns true or the window is
// gone; the thread's other windows take no input meanwhile.
void RunModal(HWND hwnd, const bool& done);

}  // namespace qrvl::win

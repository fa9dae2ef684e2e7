/*
 * Runs the starter; a standard exception escaping it is shown in an error box, exit code 1.
 */
#include <windows.h>

#include <exception>

#include "Start.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    return qrvl::starter::RunStarter();
  } catch (const std::exception& e) {
    ::MessageBoxA(nullptr, e.what(), "Quorvel", MB_OK | MB_ICONERROR);
  }
  return 1;
}

// Historical unit: Start (the program unit), its entry point.
#include <windows.h>

#include <exception>

#include "StartupSequence.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    return qrvl::starter::RunStarter();
  } catch (const std::exception& e) {
    ::MessageBoxA(nullptr, e.what(), "Quorvel", MB_OK | MB_ICONERROR);
  }
  return 1;
}

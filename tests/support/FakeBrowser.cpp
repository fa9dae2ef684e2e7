// A stand-in browser: appends its command line, as the system gave it, to a
// file beside itself ("<program>.log") and ends.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char exe[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
  const std::string log = std::string(exe) + ".log";
  HANDLE f = ::CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  const std::string line = std::string(::GetCommandLineA()) + "\r\n";
  DWORD written = 0;
  ::WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(f);
  return 0;
}

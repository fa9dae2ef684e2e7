// A stand-in browser: appends its command line, as the system gave it, to a
// file beside itself ("<program>.log") and ends.
#include <windows.h>

#include <exception>
#include <string>

#include "Files.h"
#include "Handles.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string log;
  try {
    log = qrvl::win::ProgramFileName() + ".log";
  } catch (const std::exception&) {
    return 1;
  }
  qrvl::win::UniqueFile f(::CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return 1;
  const std::string line = std::string(::GetCommandLineA()) + "\r\n";
  size_t written = 0;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  return qrvl::win::WriteAllBytes(f.Get(), bytes, written) ? 0 : 1;
}

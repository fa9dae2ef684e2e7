/*
 * SystemErrorText turns an error code into the system's message text. ThrowLastError wraps that
 * text and the thread's last error code in a PlatformError.
 */
#include "Errors.h"

namespace qrvl::win {

std::string SystemErrorText(DWORD code) {
  char* buffer = nullptr;
  const DWORD n =
      ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text;
  if (n != 0 && buffer) text.assign(buffer, n);
  // The allocate-buffer flag makes the system allocate with LocalAlloc, so the buffer goes back
  // with LocalFree.
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A code the system has no text for reads e.g. "System error 12345".
  if (text.empty()) text = "System error " + std::to_string(code);
  return text;
}

void ThrowLastError(const std::string& what) {
  // Read first, because building the strings below may change the last error.
  const DWORD code = ::GetLastError();
  throw PlatformError(what + ". " + SystemErrorText(code), code);
}

}  // namespace qrvl::win

// Failures of the system, carried as exceptions inside a unit and turned into
// a message (or a result) at the edge of a window or an operation.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace qrvl::win {

class PlatformError : public std::runtime_error {
 public:
  PlatformError(const std::string& text, DWORD code = 0) : std::runtime_error(text), code_(code) {}
  DWORD Code() const { return code_; }

 private:
  DWORD code_;
};

// The system's own text for an error code, without the trailing line break.
std::string SystemErrorText(DWORD code);

// Throws PlatformError with the system's text of the last error, prefixed by what failed.
[[noreturn]] void ThrowLastError(const std::string& what);

}  // namespace qrvl::win

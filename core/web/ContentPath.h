// Which file of the course an address names. The server serves files only
// from inside the content root and only by names that mean one thing on
// every Windows file system: anything that could climb out of the root,
// name a device or a stream, or be read another way by Windows is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrvl::web {

enum class PathVerdict {
  File,       // Segments holds the file's path below the root
  Malformed,  // bad percent-encoding: 400
  Refused,    // a traversal form, device, stream, short name...: 403
  NotFound,   // a folder address ("/", "/Web/"): nothing is listed, 404
};

struct ContentPath {
  PathVerdict Verdict = PathVerdict::Refused;
  std::vector<std::string> Segments;  // decoded, each a plain file or folder name
};

inline constexpr size_t kMaxContentPath = 240;  // decoded, below MAX_PATH with any root

// `rawPath` is the address's path as received (still percent-encoded, no query).
ContentPath ParseContentPath(std::string_view rawPath);

// The segments joined with `separator`.
std::string JoinSegments(const std::vector<std::string>& segments, char separator);

// A name Windows opens as a device whatever folder it is in: CON, PRN, AUX,
// NUL, COM0-9, LPT0-9 (also with superscript digits), CONIN$, CONOUT$,
// CLOCK$; with any extension, in any letter case, with trailing blanks.
bool IsDeviceName(std::string_view segment);

}  // namespace qrvl::web

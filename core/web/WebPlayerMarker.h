// The marker of a course that has a web player: WebPlayer.ini at the content
// root.
//   [WebPlayer]
//   Practice=Web/practice.html
//   Test=Web/test.html        (optional)
// Paths are relative to the content root, "/"-separated. Only such a course
// makes the starter serve it on the loopback address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrvl::web {

inline constexpr std::string_view kMarkerFileName = "WebPlayer.ini";
inline constexpr std::string_view kMarkerSection = "WebPlayer";
inline constexpr size_t kMaxMarkerBytes = size_t{64} * 1024;  // a larger file is no marker

struct WebPlayerMarker {
  std::string Practice;  // the pages' addresses below the root ("Web/practice.html"); empty: none
  std::string Test;
};

struct MarkerProblem {
  std::string Key;  // "Practice", "Test", or empty for the file as a whole
  std::string Message;
};

// Reads the marker's text. Keys and the section name in any letter case,
// blanks around names and values ignored, ";" and "#" lines are comments.
// Problems: no [WebPlayer] section, no Practice page, a page address that is
// not a plain path inside the root (see ContentPath.h).
WebPlayerMarker ParseWebPlayerMarker(std::string_view text, std::vector<MarkerProblem>& problems);

}  // namespace qrvl::web

/*
 * Parses the marker text line by line, keeping only `key=value` lines inside the `[WebPlayer]`
 * section. It then checks both page values and appends each issue to `problems` instead of
 * failing, so the returned marker always holds whatever values were read. `CheckPage` validates a
 * page by running it through the content path parser as an absolute path.
 */
#include "web/WebPlayerMarker.h"

#include "text/AnsiText.h"
#include "web/ContentPath.h"

namespace qrvl::web {

namespace {

// An empty value is skipped, so a missing Test page raises no problem; a missing Practice page is
// reported by the caller instead. The value gets a leading "/" because `ParseContentPath` takes
// absolute paths. Any '%' is refused outright: the parser percent-decodes, so "Web/p%20q.html"
// would pass as a file while its literal text names another one.
void CheckPage(const std::string& key, const std::string& value, std::vector<MarkerProblem>& problems) {
  if (value.empty()) return;
  const ContentPath path = ParseContentPath("/" + value);
  if (path.Verdict != PathVerdict::File || value.find('%') != std::string::npos) {
    problems.push_back({key, "\"" + value + "\" is not a file's path inside the course folder"});
  }
}

}  // namespace

// Lines outside the section, lines without '=' and unknown keys are ignored, and a key given twice
// keeps its last value.
WebPlayerMarker ParseWebPlayerMarker(std::string_view text, std::vector<MarkerProblem>& problems) {
  WebPlayerMarker marker;
  bool sectionSeen = false;
  bool inSection = false;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string line = text::Trim(text.substr(0, eol));
    // On the last line without a newline `eol` is npos, so the whole rest is consumed and the loop
    // ends.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // `line` is non-empty here, so `front()` and `back()` are defined. "[]" yields an empty name,
    // which does not match.
    if (line.front() == '[' && line.back() == ']') {
      inSection =
          text::EqualsIgnoreAsciiCase(text::Trim(std::string_view(line).substr(1, line.size() - 2)), kMarkerSection);
      // Once a matching header has been met this stays true, even after a later section turns
      // `inSection` off. Several `[WebPlayer]` sections therefore merge.
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    const std::string key = text::Trim(std::string_view(line).substr(0, eq));
    const std::string value = text::Trim(std::string_view(line).substr(eq + 1));
    if (text::EqualsIgnoreAsciiCase(key, "Practice")) marker.Practice = value;
    if (text::EqualsIgnoreAsciiCase(key, "Test")) marker.Test = value;
  }
  if (!sectionSeen) problems.push_back({"", "no [WebPlayer] section"});
  // An empty Practice is reported once here; `CheckPage` skips empty values, so no second entry
  // follows for it.
  if (marker.Practice.empty()) problems.push_back({"Practice", "no practice page named"});
  CheckPage("Practice", marker.Practice, problems);
  CheckPage("Test", marker.Test, problems);
  return marker;
}

}  // namespace qrvl::web

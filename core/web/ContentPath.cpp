#include "web/ContentPath.h"

#include "text/AnsiText.h"
#include "text/PercentEncoding.h"

namespace qrvl::web {

namespace {

// Characters Windows does not allow in names, or reads as something else: a
// drive or stream (":"), wildcards, redirection, and the escape sign itself
// (a name still holding "%" after one decoding was encoded twice).
bool IsForbiddenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u == 127) return true;
  switch (c) {
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '%': return true;
    default: return false;
  }
}

// "PROGRA~1": an 8.3 alias may name a file under another long name, so a
// tilde followed by a digit is never taken as a name.
bool LooksLikeShortName(std::string_view segment) {
  for (size_t i = 0; i + 1 < segment.size(); ++i) {
    if (segment[i] == '~' && segment[i + 1] >= '0' && segment[i + 1] <= '9') return true;
  }
  return false;
}

bool IsAcceptableSegment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  // Windows drops trailing dots and blanks: "x." is "x", "..." climbs.
  if (segment.back() == '.' || segment.back() == ' ') return false;
  for (const char c : segment) {
    if (IsForbiddenChar(c)) return false;
  }
  return !LooksLikeShortName(segment) && !IsDeviceName(segment);
}

}  // namespace

bool IsDeviceName(std::string_view segment) {
  std::string base = text::UpperAscii(segment.substr(0, segment.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$" ||
      base == "CLOCK$") {
    return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const auto last = static_cast<unsigned char>(base[3]);
  // Digits, and the superscripts one, two and three of code page 1252.
  return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
}

ContentPath ParseContentPath(std::string_view rawPath) {
  ContentPath result;
  if (rawPath.empty() || rawPath[0] != '/') return result;
  // A raw backslash is refused before decoding: it is a separator to Windows.
  if (rawPath.find('\\') != std::string_view::npos) return result;
  std::string decoded;
  if (!text::PercentDecode(rawPath, decoded)) {
    result.Verdict = PathVerdict::Malformed;
    return result;
  }
  if (decoded.size() > kMaxContentPath) return result;
  std::string_view rest = std::string_view(decoded).substr(1);
  if (rest.empty() || rest.back() == '/') {
    // A folder: nothing is listed. Its segments are still checked, so that
    // "/../" is refused rather than "not found".
    result.Verdict = PathVerdict::NotFound;
    if (!rest.empty()) rest.remove_suffix(1);
  } else {
    result.Verdict = PathVerdict::File;
  }
  std::vector<std::string> segments;
  while (!rest.empty() || result.Verdict == PathVerdict::File) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (!IsAcceptableSegment(segment)) return ContentPath{};
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (result.Verdict == PathVerdict::File) result.Segments = std::move(segments);
  return result;
}

std::string JoinSegments(const std::vector<std::string>& segments, char separator) {
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out.push_back(separator);
    out += s;
  }
  return out;
}

}  // namespace qrvl::web

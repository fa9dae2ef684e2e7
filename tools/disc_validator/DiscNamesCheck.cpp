// Names on a disc as Windows reads them: Joliet's long names when the disc
// has them, else the short upper-case names of ISO 9660.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Autorun.h"
#include "DiscChecks.h"
#include "Outcome.h"
#include "startup/ContentPaths.h"
#include "text/AnsiText.h"
#include "text/Hex.h"
#include "text/Utf8.h"

namespace qrvl::discvalidator {

namespace {

constexpr size_t kIsoLevel2Length = 31;

// The code points of UTF-8 text, each byte that starts no character read as
// one U+FFFD, as a file system that writes UCS-2 names replaces it.
std::vector<char32_t> CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const text::Utf8Char c = text::ReadUtf8(s, i);
    out.push_back(c.Code);
    i += c.Length == 0 ? 1 : c.Length;
  }
  return out;
}

bool JolietCannotHold(char32_t c) {
  return c < 0x20 || c == '*' || c == '/' || c == ':' || c == ';' || c == '?' || c == '\\' || c == 0xFFFD ||
         c > 0xFFFF;  // UCS-2: one 16-bit unit per character
}

// Done when Joliet stores `name` as it is; else why it would store it
// otherwise. How it then shortens a name is its own affair: we tell that it
// does.
tools::Outcome<> JolietKeeps(const std::string& name) {
  const std::vector<char32_t> points = CodePoints(name);
  for (char32_t c : points) {
    if (!JolietCannotHold(c)) continue;
    std::string shown;
    if (c >= 0x20 && c < 0x7F) {
      shown = "\"" + std::string(1, static_cast<char>(c)) + "\"";
    } else if (c == 0xFFFD) {
      shown = "bytes that are no UTF-8";
    } else {
      shown = "U+" + text::Hex(static_cast<uint32_t>(c), 4);
    }
    return tools::Fail("Joliet cannot hold " + shown + " in a name (it writes \"_\")");
  }
  if (points.size() > kJolietLength) return tools::Fail("Joliet keeps at most 64 characters of a name");
  return tools::Done();
}

// "\UI\texts\UI.txt" as its parts.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& p : parts) path += "\\" + p;
  return path;
}

// The names the starter's paths need, and the disc's own files.
std::vector<std::string> NeededPaths() {
  std::vector<std::string> needed;
  for (std::string_view rel : startup::kRequiredContentFiles) needed.emplace_back(rel);
  needed.emplace_back(startup::kPracticeStartPage);
  needed.emplace_back(startup::kUiTextFile);
  needed.emplace_back(startup::kLexiconTable);
  needed.emplace_back(kDiscStarter);
  needed.emplace_back(kDiscAutorun);
  return needed;
}

// The path with every part turned into the name a file system made of it.
template <typename Rename>
std::string Renamed(const std::string& path, Rename rename) {
  std::vector<std::string> parts = Parts(path);
  for (size_t i = 0; i < parts.size(); ++i) parts[i] = rename(parts[i], i + 1 == parts.size());
  return Join(parts);
}

}  // namespace

std::string JolietName(const std::string& name) {
  std::string out;
  size_t length = 0;
  for (char32_t c : CodePoints(name)) {
    if (length == kJolietLength) break;
    text::AppendUtf8(out, JolietCannotHold(c) ? U'_' : c);
    ++length;
  }
  return out;
}

std::string Iso9660Name(const std::string& name, int level) {
  std::string upper;
  for (char32_t c : CodePoints(name)) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : keep ? static_cast<char>(c) : '_');
  }
  const size_t dot = upper.rfind('.');
  std::string stem = dot == std::string::npos ? upper : upper.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : upper.substr(dot + 1);
  for (char& c : stem)
    if (c == '.') c = '_';
  if (level == 1) {
    stem.resize(std::min<size_t>(stem.size(), 8));
    extension.resize(std::min<size_t>(extension.size(), 3));
  } else {
    const size_t room = kIsoLevel2Length - (extension.empty() ? 0 : extension.size() + 1);
    stem.resize(std::min(stem.size(), room));
  }
  return extension.empty() ? stem : stem + "." + extension;
}

void CheckNamesForJoliet(const DiscPaths& paths, Findings& out) {
  std::set<std::string> seen;                            // every file and folder, once
  std::map<std::string, std::set<std::string>> byUpper;  // a path in upper case: its spellings
  for (const std::string& path : paths) {
    std::string prefix;
    for (const std::string& part : Parts(path)) {
      prefix += "\\" + part;
      if (!seen.insert(prefix).second) continue;
      byUpper[text::UpperAscii(prefix)].insert(prefix);
      const tools::Outcome<> kept = JolietKeeps(part);
      if (kept) continue;
      // The starter's own names are short and plain: only the course's
      // pages and media can meet this, and links to them would break.
      out.Warning(text::EscapeControlBytes(prefix) + ": " + kept.Message() + ": links to it will not find it");
    }
  }
  for (const auto& [upper, spellings] : byUpper) {
    if (spellings.size() < 2) continue;
    std::string list;
    for (const std::string& s : spellings) list += (list.empty() ? "" : ", ") + text::EscapeControlBytes(s);
    out.Warning("names that differ only in letter case: " + list + ": Windows finds only one of them");
  }
}

void CheckNeededNames(const DiscPaths& paths, NameTree tree, Findings& out) {
  std::map<std::string, std::string> onDisc;  // upper case: as on the disc
  for (const std::string& p : paths) onDisc.emplace(text::UpperAscii(p), p);
  if (tree == NameTree::Iso9660) {
    out.Warning("the image has no Joliet names: Windows reads its ISO 9660 names, in upper case and shortened");
  } else {
    out.Info("names: the image's Joliet names, as Windows reads them");
  }
  for (const std::string& needed : NeededPaths()) {
    if (onDisc.count(text::UpperAscii(needed)) != 0) continue;
    // Not there as named: perhaps under the name a file system made of it.
    const std::string candidates[] = {
        Renamed(needed, [](const std::string& n, bool) { return JolietName(n); }),
        Renamed(needed, [](const std::string& n, bool) { return Iso9660Name(n, 1); }),
        Renamed(needed, [](const std::string& n, bool) { return Iso9660Name(n, 2); }),
    };
    for (const std::string& c : candidates) {
      auto it = onDisc.find(text::UpperAscii(c));
      if (it == onDisc.end()) continue;
      out.Error(needed + " is on the disc only as " + text::EscapeControlBytes(it->second) + " (" +
                (tree == NameTree::Iso9660 ? "ISO 9660" : "Joliet") +
                " changed the name): the starter's path does not find it");
      break;
    }
  }
}

}  // namespace qrvl::discvalidator

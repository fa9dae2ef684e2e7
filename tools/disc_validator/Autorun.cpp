/*
 * Parses an autorun.inf text line by line and keeps the first OPEN, ICON and LABEL values of its
 * [autorun] section. It turns the program of an open= command line, or the file of an icon= entry,
 * into a path from the disc's root with backslashes. It also writes the autorun text of a new
 * disc.
 */
#include "Autorun.h"

#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

// "Start.exe", "\Start.exe" and "Sub/x.exe" all name files from the root.
std::string FromRoot(std::string_view name) {
  // Trims the name, turns '/' into '\' and adds one leading '\' when there is none: "Sub/x.exe"
  // gives "\Sub\x.exe", and an empty name gives "\".
  std::string path(text::Trim(name));
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.empty() || path[0] != '\\') path.insert(path.begin(), '\\');
  return path;
}

}  // namespace

AutorunEntries ReadAutorun(std::string_view text) {
  AutorunEntries entries;
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may have no '\n'; it runs to the end of the text.
    if (end == std::string_view::npos) end = text.size();
    const std::string line = text::Trim(text.substr(start, end - start));
    start = end + 1;
    // Blank lines and ';' comment lines are skipped anywhere in the text.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Any other section header ends the [autorun] section, but HasSection stays true once one
      // has been seen.
      inSection = text::EqualsIgnoreAsciiCase(line, "[autorun]");
      entries.HasSection = entries.HasSection || inSection;
      continue;
    }
    const size_t eq = line.find('=');
    // Key lines outside the section, and lines with no '=', are ignored; the value is all that
    // follows the first '='.
    if (!inSection || eq == std::string::npos) continue;
    const std::string key = text::UpperAscii(text::Trim(std::string_view(line).substr(0, eq)));
    std::string value = text::Trim(std::string_view(line).substr(eq + 1));
    // Windows takes the first of repeated keys.
    if (key == "OPEN" && !entries.Open) entries.Open = value;
    if (key == "ICON" && !entries.Icon) entries.Icon = value;
    if (key == "LABEL" && !entries.Label) entries.Label = value;
  }
  return entries;
}

std::string AutorunProgramPath(std::string_view command) {
  const std::string c = text::Trim(command);
  // Quoted program: "\"My App.exe\" /x" gives "\My App.exe"; with no closing quote the rest of the
  // line is taken.
  if (!c.empty() && c[0] == '"') {
    const size_t close = c.find('"', 1);
    return FromRoot(std::string_view(c).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  }
  // Unquoted program: everything up to the first blank, so "Start.exe /x" gives "\Start.exe".
  return FromRoot(std::string_view(c).substr(0, c.find(' ')));
}

std::string AutorunIconPath(std::string_view icon) {
  const std::string i = text::Trim(icon);
  std::string_view file = i;
  // Only the part after the last comma is dropped as the icon index, so "Start.exe,0" gives
  // "\Start.exe".
  const size_t comma = file.rfind(',');
  if (comma != std::string_view::npos) file = file.substr(0, comma);
  // Quotes are removed only when the name both starts and ends with one.
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  return FromRoot(file);
}

std::string MakeAutorun(std::string_view label) {
  // CRLF line ends. The icon is resource 0 of the starter, which is also what Windows runs.
  return "[autorun]\r\nopen=Start.exe\r\nicon=Start.exe,0\r\nlabel=" + std::string(label) + "\r\n";
}

}  // namespace qrvl::discvalidator

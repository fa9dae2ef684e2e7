/*
 * Builds names for temporary files and tests whether one path lies inside another. TempNameFolder
 * picks the folder. MakeTempFileName and MakeTempFileNameFrom probe numbered names through the
 * caller's existence check. IsInsideFolder compares upper-cased, backslash-only forms of both
 * paths.
 */
#include "lexicon/TempFileNames.h"

#include <algorithm>

#include "text/AnsiText.h"
#include "text/CodePages.h"

namespace qrvl::lexicon {

std::string TempNameFolder(std::string_view tempDir, const std::function<bool(const std::string&)>& folderExists) {
  if (text::Trim(tempDir).empty()) return std::string(kNoTempFolder);
  // This is plain concatenation, so tempDir must already end in a separator for the subfolder name
  // to land inside it.
  const std::string player = std::string(tempDir) + std::string(kPlayerTempFolderName);
  if (folderExists(player)) return player + "\\";
  return std::string(tempDir);
}

std::string NormalizeTempExtension(std::string_view ext) {
  std::string e = text::Trim(ext);
  if (e.empty()) return ".tmp";
  if (e.front() != '.') e.insert(e.begin(), '.');
  return e;
}

std::string MakeTempFileName(std::string_view folder, std::string_view ext,
                             const std::function<bool(const std::string&)>& fileExists) {
  int first = 0;
  return MakeTempFileNameFrom(folder, "~tempo", ext, fileExists, first);
}

std::string MakeTempFileNameFrom(std::string_view folder, std::string_view stem, std::string_view ext,
                                 const std::function<bool(const std::string&)>& fileExists, int& next) {
  const std::string e = NormalizeTempExtension(ext);
  // A negative next is treated as 0; a next at or past kMaxTempNames probes nothing and yields an
  // empty name.
  for (int n = std::max(next, 0); n < kMaxTempNames; ++n) {
    std::string name = std::string(folder) + std::string(stem) + std::to_string(n) + e;
    if (!fileExists(name)) {
      next = n + 1;
      return name;
    }
  }
  return std::string();
}

}  // namespace qrvl::lexicon

namespace qrvl::lexicon {

namespace {

std::string Normalized(std::string_view path) {
  std::string s = text::UpperAnsi(path);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace

bool IsInsideFolder(std::string_view path, std::string_view folder) {
  std::string f = Normalized(folder);
  while (!f.empty() && f.back() == '\\') f.pop_back();
  const std::string p = Normalized(path);
  // At least one character must follow the separator, so the folder itself is not inside: path
  // "C:\TEMP\" against folder "C:\TEMP" gives false.
  if (f.empty() || p.size() <= f.size() + 1) return false;
  return p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\';
}

}  // namespace qrvl::lexicon

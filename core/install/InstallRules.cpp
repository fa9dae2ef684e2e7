/*
 * Pure string rules the installer applies to registry values and folder paths, with no file system
 * access. Folder identity goes through SameFolder throughout, so any list built with
 * AppendFolderIfNew keeps the first spelling it was given and treats only a to z case as equal.
 */
#include "install/InstallRules.h"

#include "text/AnsiText.h"

namespace qrvl::install {

bool EndsWithSeparator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

std::string CandidateFolder(std::string_view installFolder, std::string_view suffix) {
  if (installFolder.empty()) return {};
  std::string c(installFolder);
  // Either separator counts here, so "C:\Netscape/" plus "Plugins" gives "C:\Netscape/Plugins"
  // with no backslash added.
  if (!EndsWithSeparator(c)) c += '\\';
  c += suffix;
  return c;
}

bool SameFolder(std::string_view a, std::string_view b) { return text::UpperAscii(a) == text::UpperAscii(b); }

bool AppendFolderIfNew(std::vector<std::string>& list, const std::string& folder) {
  for (const std::string& entry : list)
    if (SameFolder(entry, folder)) return false;
  list.push_back(folder);
  return true;
}

std::string StripEnclosingQuotes(std::string_view s) {
  if (!s.empty() && s.front() == '"') s.remove_prefix(1);
  // The two ends are checked one after the other, so a lone "\"" loses its leading quote first and
  // this check then sees an empty view.
  if (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return std::string(s);
}

std::string FolderPart(std::string_view path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string ExtractQuotedProgram(std::string_view command) {
  if (command.size() < 2) return {};
  const std::string_view rest = command.substr(1);
  return std::string(rest.substr(0, rest.find('"')));
}

std::string PluginTargetFile(std::string_view folder) {
  return std::string(folder) + "\\" + std::string(kPluginFileName);
}

std::string ActiveXTargetFile(std::string_view folder) {
  std::string t(folder);
  if (t.empty() || t.back() != '\\') t += '\\';
  return t + std::string(kActiveXFileName);
}

}  // namespace qrvl::install

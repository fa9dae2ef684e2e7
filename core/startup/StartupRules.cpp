/*
 * Implements the starter's system-free checks: whether the content is complete, tested through a
 * supplied file test, which CD labels are accepted, how a path splits into content root and drive,
 * and the Dutch or English texts shown before the course texts load. fileExists is the only
 * contact with the file system.
 */
#include "startup/StartupRules.h"

#include <algorithm>

#include "menu/ProductConfig.h"
#include "text/AnsiText.h"

namespace qrvl::startup {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

ContentCheck CheckContentFiles(std::string_view root, const std::function<bool(const std::string&)>& fileExists) {
  ContentCheck result;
  bool all = true;
  for (std::string_view rel : kRequiredContentFiles) {
    // There is no early exit: every file is probed, so fileExists sees all eleven paths.
    if (!fileExists(ContentPath(root, rel))) all = false;
  }
  result.Complete = all;
  // The practice page is probed only for a complete course; an incomplete course keeps TestOnly
  // false.
  if (all) result.TestOnly = !fileExists(ContentPath(root, kPracticeStartPage));
  return result;
}

bool IsAcceptedCdLabel(std::string_view label) {
  const std::string upper = text::UpperAscii(label);
  const auto labels = menu::AcceptedCdLabels();
  return std::find(labels.begin(), labels.end(), upper) != labels.end();
}

bool IsKnownCdLabelResult(std::string_view drive, const std::optional<std::string>& label) {
  // Only a two-character drive string such as "D:" counts; a network drive part is longer, so it
  // never does.
  if (drive.size() != 2) return false;
  return label.has_value() && IsAcceptedCdLabel(*label);
}

std::string ContentRootOfProgram(std::string_view programPath) {
  // The colon is a cut point too. "D:\Cd\start.exe" keeps "D:\Cd\" and then drops the separator,
  // giving "D:\Cd"; "D:prog.exe" gives "D:"; a bare name gives empty.
  const size_t cut = programPath.find_last_of("\\/:");
  std::string folder(cut == std::string_view::npos ? std::string_view{} : programPath.substr(0, cut + 1));
  if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string DrivePartOfPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: up to the separator after the share name.
    const size_t server = path.find_first_of("\\/", 2);
    // A separator right after the leading two (no server name), or a path that is only \\server,
    // gives empty.
    if (server == std::string_view::npos || server == 2) return {};
    const size_t share = path.find_first_of("\\/", server + 1);
    // An empty share name gives empty. With no separator after the share, substr to npos keeps the
    // whole path, so \\srv\share stays as it is.
    if (share == server + 1) return {};
    return std::string(path.substr(0, share));
  }
  return {};
}

StartupErrorTexts MissingContentTexts(int languageId) {
  // Any language other than Dutch gets the English texts.
  if (languageId == kLanguageDutch) return {L"Fout...", L"Bestand bestaat niet !"};
  return {L"Error...", L"File doesn't exist !"};
}

DriveFormTexts DriveDialogTexts(int languageId) {
  if (languageId == kLanguageDutch) return {L"Selecteer...", L"Selecteer CD-ROM drive:", L"OK", L"Annuleer"};
  return {L"Select...", L"Select CD-ROM drive:", L"OK", L"Cancel"};
}

}  // namespace qrvl::startup

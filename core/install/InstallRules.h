// The small text rules of finding plug-in folders and naming the component
// files in them, and the install result codes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "install/ActiveXIdentifiers.h"

namespace qrvl::install {

// The result of an install call, shared by the plug-in and the control's
// installation: Ok, or the failure that decides the message. The numbers from
// -1 to -5 are those of the installer's message table; the last two have no
// message of their own there (the installer shows kUndefinedError).
// (clang-format misreads an attribute on an enum)
// clang-format off
enum class [[nodiscard]] InstallResult : int {
  Ok = 0,                    // every step succeeded
  TargetNotCreated = -1,     // the component file cannot be created in the folder
  WriteFailed = -2,          // writing it failed; a copy in place stays as it was
  InstalledIsNewer = -3,     // the copy in place is newer than the one carried
  RegistrationFailed = -4,   // registering the control for Internet Explorer failed
  ActiveXOtherFailure = -5,  // any other failure of the control's installation
  ArchiveUnavailable = -6,   // the carried archive is missing or cannot be opened
  VersionUnreadable = -7,    // a version (in place or carried) cannot be compared
};
// clang-format on

inline constexpr std::string_view kPluginFileName = "NPQRVL32.dll";
inline constexpr std::string_view kActiveXFileName = "QuorvelActiveX.ocx";
inline constexpr std::string_view kPlayerMimeType = "application/x-Quorvel";
inline constexpr std::string_view kPlayerExtension1 = ".qrvl";
inline constexpr std::string_view kPlayerExtension2 = ".mp3qrvl";
// Internet Explorer's registered program: the class of its local server.
inline constexpr std::string_view kInternetExplorerClassId = "{0002DF01-0000-0000-C000-000000000046}";

namespace detail {
inline constexpr std::string_view kServerKeyParts[] = {"CLSID\\", kInternetExplorerClassId, "\\LocalServer32"};
inline constexpr auto kInternetExplorerServerKeyText = [] {
  std::array<char, kServerKeyParts[0].size() + kServerKeyParts[1].size() + kServerKeyParts[2].size()> text{};
  size_t n = 0;
  for (std::string_view part : kServerKeyParts)
    for (char c : part) text[n++] = c;
  return text;
}();
}  // namespace detail

// The key below HKEY_CLASSES_ROOT whose default value is Internet Explorer's
// program: CLSID\<class id>\LocalServer32.
inline constexpr std::string_view kInternetExplorerServerKey(detail::kInternetExplorerServerKeyText.data(),
                                                             detail::kInternetExplorerServerKeyText.size());

[[nodiscard]] bool EndsWithSeparator(std::string_view path);  // "\" or "/"

// A plug-in folder below a stored install folder: nothing for an empty one;
// a "\" is put between unless the folder already ends with a separator.
[[nodiscard]] std::string CandidateFolder(std::string_view installFolder, std::string_view suffix);

// Folder lists compare paths after upper-casing a to z only; nothing else is
// normalised. Appends when no equal entry is there; true when appended.
[[nodiscard]] bool SameFolder(std::string_view a, std::string_view b);
bool AppendFolderIfNew(std::vector<std::string>& list, const std::string& folder);

// A registered program path: a leading double quote and, independently, a
// trailing one removed.
[[nodiscard]] std::string StripEnclosingQuotes(std::string_view s);
// Up to and including the last "\" or ":"; empty when there is neither.
[[nodiscard]] std::string FolderPart(std::string_view path);
// The program of a command that starts with a quoted path: from the second
// character up to the next double quote (or the end).
[[nodiscard]] std::string ExtractQuotedProgram(std::string_view command);

// The plug-in file of a folder: the separator is always inserted.
[[nodiscard]] std::string PluginTargetFile(std::string_view folder);
// The control's file of a folder: a "\" unless the folder ends with one (a "/" does not count).
[[nodiscard]] std::string ActiveXTargetFile(std::string_view folder);

}  // namespace qrvl::install

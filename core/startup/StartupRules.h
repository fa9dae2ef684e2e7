// Decisions of the starter's entry that need no system: which files make a
// complete course, which discs are known product CDs, which texts the user
// reads before the course's own texts are loaded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "startup/ContentPaths.h"

namespace qrvl::startup {

struct ContentCheck {
  bool Complete = false;  // all eleven required files exist
  bool TestOnly = false;  // complete, but the practice start page is missing
};

// Every required file is tested, also after a missing one.
ContentCheck CheckContentFiles(std::string_view root, const std::function<bool(const std::string&)>& fileExists);

// The accepted-label test: whole strings, after upper-casing a to z only.
bool IsAcceptedCdLabel(std::string_view label);

// A drive qualifies only as letter and colon; a label that cannot be read
// (no disc in the drive) makes it an unknown disc rather than an error.
bool IsKnownCdLabelResult(std::string_view drive, const std::optional<std::string>& label);

// The content root for a program file: its folder without one trailing separator.
std::string ContentRootOfProgram(std::string_view programPath);
// The drive part of a path: "D:" or, for a network path, "\\server\share".
std::string DrivePartOfPath(std::string_view path);

inline constexpr int kLanguageDutch = 19;

struct StartupErrorTexts {
  std::wstring_view Caption;
  std::wstring_view Message;
};
StartupErrorTexts MissingContentTexts(int languageId);

struct DriveFormTexts {
  std::wstring_view Caption;
  std::wstring_view Label;
  std::wstring_view Ok;
  std::wstring_view Cancel;
};
DriveFormTexts DriveDialogTexts(int languageId);

}  // namespace qrvl::startup

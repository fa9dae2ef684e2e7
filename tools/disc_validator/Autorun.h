// The disc's "\autorun.inf": what Windows does when the disc is inserted.
// Read as Windows reads it (the [autorun] section, keys and section names in
// any case, the value after the first '='), and written for a new disc.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qrvl::discvalidator {

inline constexpr const char* kDiscAutorun = "\\autorun.inf";
inline constexpr const char* kDiscStarter = "\\Start.exe";
inline constexpr const char* kDiscInstaller = "\\QuorvelPlayerInstaller.exe";

struct AutorunEntries {
  bool HasSection = false;
  std::optional<std::string> Open;  // the command line Windows runs
  std::optional<std::string> Icon;
  std::optional<std::string> Label;
};

AutorunEntries ReadAutorun(std::string_view text);

// The program of an "open=" command line as a path on the disc
// ("Start.exe /x" gives "\Start.exe"; a quoted name may hold blanks).
std::string AutorunProgramPath(std::string_view command);

// The file of an "icon=" entry ("Start.exe,0" gives "\Start.exe").
std::string AutorunIconPath(std::string_view icon);

// The autorun file of a new disc: starts the starter, shows its icon and
// `label` (the title of the disc's layout profile) in Explorer.
std::string MakeAutorun(std::string_view label);

}  // namespace qrvl::discvalidator

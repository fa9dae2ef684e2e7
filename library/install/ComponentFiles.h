// Historical unit: SvFile.
// Small file operations of the plug-in installation library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "install/InstallRules.h"

namespace qrvl::library {

// The running program's folder, however long its path, in the one form both
// programs use: without a trailing separator ("C:" for a program at the root
// of a drive).
[[nodiscard]] std::string ProgramFolder();
// A file beside the running program.
[[nodiscard]] std::string BesideProgram(std::string_view name);
// The path with every component in its long form, where it can be found.
[[nodiscard]] std::string ToLongPathName(const std::string& path);
// Takes the read-only and hidden attributes off an existing file; never fails.
void ClearReadOnlyAndHidden(const std::string& file);
// Creates a folder and the missing folders above it; false when it is not there afterwards.
[[nodiscard]] bool ForceDirectories(const std::string& folder);

// Writes a component file so that the copy in place is never lost: the bytes
// go to a new file in the same folder, which then replaces the target.
// TargetNotCreated when no file can be created in the folder, WriteFailed
// when writing or replacing failed (a copy in place stays as it was).
install::InstallResult WriteComponentFile(const std::string& target, std::span<const uint8_t> bytes);

}  // namespace qrvl::library

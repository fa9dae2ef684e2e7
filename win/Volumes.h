// Volume labels, read one way for the starter and the disc validator.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace qrvl::win {

// What reading a volume's label found: the label, or nothing with the
// system's error code (no disc in the drive, no such volume, a folder that is
// not a volume's root).
struct VolumeLabel {
  std::optional<std::string> Label;
  DWORD Error = 0;
};

// The label of the volume whose root folder is `root`, given with or without
// its trailing separator ("R:" and "R:\" alike).
[[nodiscard]] VolumeLabel ReadVolumeLabel(const std::string& root);

}  // namespace qrvl::win

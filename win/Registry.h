// Registry keys opened one level at a time, values read as strings.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Handles.h"

namespace qrvl::win {

class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}

  // Opens path (names separated by backslashes, a leading one allowed) below
  // root, each level relative to the one before; an invalid key when a level is missing.
  static RegistryKey Open(HKEY root, std::string_view path, REGSAM access = KEY_READ);

  bool Valid() const { return key_.Valid(); }
  HKEY Get() const { return key_.Get(); }

  // A string value (an expandable string is taken unexpanded); nothing when it
  // does not exist. Throws PlatformError when it exists but is not a string.
  std::optional<std::string> ReadString(const char* name) const;
  std::vector<std::string> SubKeyNames() const;

 private:
  UniqueRegKey key_;
};

}  // namespace qrvl::win

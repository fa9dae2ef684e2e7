// Registry keys opened one level at a time, values read as strings; the few
// writes the installation makes, each returning whether the registry took it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "Handles.h"

namespace qrvl::win {

// What reading a value as text found.
enum class ValueRead {
  Text,        // a string value (an expandable one is taken unexpanded)
  Missing,     // no such value, or no key
  NotText,     // a value of another type
  Unreadable,  // the registry refused the read
};

// A value read as text: every miss reads as empty text, with the reason.
struct RegistryText {
  ValueRead Status = ValueRead::Missing;
  std::string Text;  // empty unless Status is Text
  DWORD Error = 0;   // the system's error code when Status is Unreadable

  bool IsText() const { return Status == ValueRead::Text; }
};

class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}

  // Opens path (names separated by backslashes, a leading one allowed) below
  // root, each level relative to the one before; an invalid key when a level is missing.
  [[nodiscard]] static RegistryKey Open(HKEY root, std::string_view path, REGSAM access = KEY_READ);
  // Opens path below root for reading and writing, creating it and any
  // missing key above it; an invalid key when that fails.
  [[nodiscard]] static RegistryKey Create(HKEY root, std::string_view path);

  bool Valid() const { return key_.Valid(); }
  HKEY Get() const { return key_.Get(); }

  // A string value; never throws for what the registry holds. A key that is
  // not valid reads as Missing.
  [[nodiscard]] RegistryText ReadString(const char* name) const;
  [[nodiscard]] std::vector<std::string> SubKeyNames() const;

  // Writes and deletions: true when the registry took them. A key opened
  // read-only refuses them.
  [[nodiscard]] bool WriteString(const char* name, std::string_view value) const;
  [[nodiscard]] bool WriteNumber(const char* name, DWORD value) const;
  // True also when there was no such value.
  [[nodiscard]] bool DeleteValue(const char* name) const;

 private:
  UniqueRegKey key_;
};

// Deletes the key at path below root with everything below it; true when it
// is gone afterwards, also when it was never there.
[[nodiscard]] bool DeleteKeyTree(HKEY root, std::string_view path);

}  // namespace qrvl::win

#include "Registry.h"

#include "Errors.h"

namespace qrvl::win {

RegistryKey RegistryKey::Open(HKEY root, std::string_view path, REGSAM access) {
  HKEY current = root;
  UniqueRegKey owned;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('\\', pos);
    if (next == std::string_view::npos) next = path.size();
    const std::string name(path.substr(pos, next - pos));
    pos = next + 1;
    if (name.empty()) continue;
    HKEY child = nullptr;
    if (::RegOpenKeyExA(current, name.c_str(), 0, access, &child) != ERROR_SUCCESS) return RegistryKey();
    owned.Reset(child);
    current = child;
  }
  if (!owned) {  // an empty path: a key of its own on the root
    HKEY again = nullptr;
    if (::RegOpenKeyExA(root, nullptr, 0, access, &again) != ERROR_SUCCESS) return RegistryKey();
    owned.Reset(again);
  }
  return RegistryKey(owned.Detach());
}

std::optional<std::string> RegistryKey::ReadString(const char* name) const {
  if (!Valid()) return std::nullopt;
  DWORD type = 0, size = 0;
  LONG r = ::RegQueryValueExA(key_.Get(), name, nullptr, &type, nullptr, &size);
  if (r == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) throw PlatformError("Cannot read registry value", static_cast<DWORD>(r));
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw PlatformError(std::string("Invalid data type for '") + (name ? name : "") + "'");
  std::string value(size + 1, '\0');
  for (;;) {
    DWORD got = static_cast<DWORD>(value.size());
    r = ::RegQueryValueExA(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got);
    if (r == ERROR_MORE_DATA) {
      value.resize(got + 1);
      continue;
    }
    if (r != ERROR_SUCCESS) throw PlatformError("Cannot read registry value", static_cast<DWORD>(r));
    value.resize(got);
    break;
  }
  const size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
  return value;
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
  std::vector<std::string> names;
  if (!Valid()) return names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD len = sizeof name;
    const LONG r = ::RegEnumKeyExA(key_.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

}  // namespace qrvl::win

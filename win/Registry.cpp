/*
 * Opens keys by walking the path one level at a time, each level opened relative to the one
 * before. It reads string values by first asking for their type and size and then reading in a
 * loop that copes with the value growing between calls. It also enumerates subkey names, and
 * writes and deletes values and key trees, reporting only whether the registry accepted each
 * change.
 */
#include "Registry.h"

#include <utility>

namespace qrvl::win {

RegistryKey RegistryKey::Open(HKEY root, std::string_view path, REGSAM access) {
  // current is the key the next level opens under. owned holds the handle of the deepest level
  // opened so far; Reset swaps in each new level.
  HKEY current = root;
  UniqueRegKey owned;
  size_t pos = 0;
  // The loop runs while pos <= size, so a final segment with no backslash after it is still read.
  // For "A\B", pos goes 0, 2, 4 and the loop ends; empty segments from a leading, doubled or
  // trailing backslash are skipped.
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
  // Reopening root with no subkey gives the result a handle of its own, distinct from the root
  // handle passed in.
  if (!owned) {  // an empty path: a key of its own on the root
    HKEY again = nullptr;
    if (::RegOpenKeyExA(root, nullptr, 0, access, &again) != ERROR_SUCCESS) return RegistryKey();
    owned.Reset(again);
  }
  return RegistryKey(owned.Detach());
}

namespace {

// Win32 takes the path in one piece; a leading backslash would name no key.
std::string RelativePath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return std::string(path);
}

}  // namespace

RegistryKey RegistryKey::Create(HKEY root, std::string_view path) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(root, RelativePath(path).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
    return RegistryKey();
  return RegistryKey(key);
}

RegistryText RegistryKey::ReadString(const char* name) const {
  RegistryText read;
  if (!Valid()) return read;
  const auto refused = [&read](LONG r) {
    read.Status = r == ERROR_FILE_NOT_FOUND ? ValueRead::Missing : ValueRead::Unreadable;
    read.Error = r == ERROR_FILE_NOT_FOUND ? 0 : static_cast<DWORD>(r);
    return read;
  };
  // The first query passes no buffer and learns only the type and the byte size.
  DWORD type = 0, size = 0;
  LONG r = ::RegQueryValueExA(key_.Get(), name, nullptr, &type, nullptr, &size);
  if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return refused(r);
  // The extra byte guarantees room for a NUL even when the stored string has none.
  std::string value(size + 1, '\0');
  for (;;) {
    // The type is checked again on each pass, because a reread may find that the value has changed
    // type.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      read.Status = ValueRead::NotText;
      return read;
    }
    // On entry got is the buffer size; on return it is the byte count written, or the size needed.
    DWORD got = static_cast<DWORD>(value.size());
    r = ::RegQueryValueExA(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got);
    if (r == ERROR_MORE_DATA) {  // the value grew meanwhile
      value.resize(got + 1);
      continue;
    }
    if (r != ERROR_SUCCESS) return refused(r);
    value.resize(got);
    break;
  }
  // Cutting at the first NUL drops the stored terminator and anything stored after it.
  const size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
  read.Status = ValueRead::Text;
  read.Text = std::move(value);
  return read;
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
  std::vector<std::string> names;
  if (!Valid()) return names;
  // Indices are read until any status other than success; running out of keys and any real error
  // both end the list.
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD len = sizeof name;
    const LONG r = ::RegEnumKeyExA(key_.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

bool RegistryKey::WriteString(const char* name, std::string_view value) const {
  // The size passed is size + 1, so the stored bytes include the NUL that c_str provides.
  const std::string text(value);  // with its terminating NUL, as REG_SZ is stored
  return Valid() && ::RegSetValueExA(key_.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool RegistryKey::WriteNumber(const char* name, DWORD value) const {
  return Valid() && ::RegSetValueExA(key_.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                     sizeof value) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteValue(const char* name) const {
  if (!Valid()) return false;
  const LONG r = ::RegDeleteValueA(key_.Get(), name);
  // A value that was already missing counts as deleted.
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool DeleteKeyTree(HKEY root, std::string_view path) {
  const std::string relative = RelativePath(path);
  if (relative.empty()) return false;  // would empty the root key itself
  const LONG r = ::RegDeleteTreeA(root, relative.c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

}  // namespace qrvl::win

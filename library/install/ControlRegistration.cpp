#include "ControlRegistration.h"

#include <windows.h>

#include <string_view>

#include "Registry.h"
#include "install/InstallRules.h"

namespace qrvl::library {
namespace {

// The type library registers its file for the platform of the process that
// registered it: the tool of our own bitness.
constexpr std::string_view kTypeLibPlatform = sizeof(void*) == 8 ? "win64" : "win32";

// The system registers the type library's file under the name it opened it
// by, which may carry the long-path prefix: either form names the same file.
constexpr std::string_view kLongPathPrefix = "\\\\?\\";

struct Entry {
  std::string Key;   // below HKEY_CLASSES_ROOT
  const char* Name;  // nullptr: the key's default value
  std::string Value;
  bool LongPathPrefixAllowed = false;
};

bool ReadsBackAs(const Entry& entry) {
  // A missing key or value, or one of another type than text, is not ours.
  const win::RegistryText value = win::RegistryKey::Open(HKEY_CLASSES_ROOT, entry.Key).ReadString(entry.Name);
  if (!value.IsText()) return false;
  if (value.Text == entry.Value) return true;
  return entry.LongPathPrefixAllowed && value.Text == std::string(kLongPathPrefix) + entry.Value;
}

}  // namespace

bool ControlRegistrationIsCurrent(const std::string& server) {
  const std::string clsid(install::kActiveXClassId);
  const std::string progId(install::kActiveXProgId);
  const std::string classKey = "CLSID\\" + clsid;
  const std::string typeLib(install::kActiveXTypeLibId);
  const Entry entries[] = {
      {classKey, nullptr, std::string(install::kActiveXClassName)},
      {classKey + "\\InprocServer32", nullptr, server},
      {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {classKey + "\\ProgID", nullptr, progId},
      {classKey + "\\TypeLib", nullptr, typeLib},
      {progId, nullptr, std::string(install::kActiveXClassName)},
      {progId + "\\CLSID", nullptr, clsid},
      {"TypeLib\\" + typeLib + "\\1.0\\0\\" + std::string(kTypeLibPlatform), nullptr, server, true},
      {"Interface\\" + std::string(install::kActiveXInterfaceId) + "\\TypeLib", nullptr, typeLib},
  };
  for (const Entry& entry : entries)
    if (!ReadsBackAs(entry)) return false;
  return true;
}

}  // namespace qrvl::library

// The player control for Internet Explorer, as far as installing and
// registering it goes: a self-registering in-process COM server whose one
// class, QuorvelActiveForm, answers IUnknown and IDispatch. It plays nothing.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <atomic>
#include <string>

#include "ActiveXGuids.h"
#include "install/ActiveXIdentifiers.h"

namespace {

// The same identifiers the installation checks, from the one list the build has.
const std::string kClassId(qrvl::install::kActiveXClassId);
// The ProgID is written in two places, as a key of its own at the root of HKEY_CLASSES_ROOT and as
// a value under the class key, so registration and unregistration both handle it twice.
const std::string kProgId(qrvl::install::kActiveXProgId);
const std::string kClassName(qrvl::install::kActiveXClassName);
const std::string kTypeLibId(qrvl::install::kActiveXTypeLibId);

// Set when the process attaches in DllMain, so that ModulePath reads the path of this DLL rather
// than the path of the process that loaded it.
HINSTANCE g_module = nullptr;
// The count of live QuorvelActiveForm objects and the count of LockServer locks; DllCanUnloadNow
// allows unloading only while both are zero.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

std::string ModulePath() {
  // One byte more than the length passed, zeroed, so the string stays terminated even when the
  // path is cut at MAX_PATH.
  char path[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(g_module, path, MAX_PATH);
  return path;
}

// Converts from the ANSI code page. The count MultiByteToWideChar returns includes the terminator,
// so the result is cut to n - 1, or to empty when the conversion fails and n is 0.
std::wstring Widen(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return w;
}

// Creates the key under HKEY_CLASSES_ROOT if needed, along with any missing parents, and writes a
// REG_SZ value. A null name sets the key's default value, and the size passed counts the
// terminating zero.
bool SetKeyValue(const std::string& key, const char* name, const std::string& value) {
  HKEY h = nullptr;
  if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG r = ::RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
  ::RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

// Removes a key when nothing is left in it: the browser's own entries below the
// class (written by the installer) must survive our unregistration.
void DeleteKeyIfEmpty(const std::string& key) {
  HKEY h = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0;
  ::RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
  ::RegCloseKey(h);
  // RegDeleteKeyA removes only a key without subkeys, and the value count also keeps a key that
  // still holds values of its own.
  if (subkeys == 0 && values == 0) ::RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
}

// QueryInterface of an object that answers IUnknown and one interface of its
// own, `Interface` with the identifier `own`.
template <typename Interface>
HRESULT QueryOwnInterface(Interface* self, REFIID own, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // When out is not null, *out is set on both paths, and the reference added on success belongs to
  // the caller.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, own)) {
    *out = self;
    self->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// An IDispatch with no members: it reports no type information and rejects every name and DISPID.
// Construction and destruction move g_objects, which DllCanUnloadNow consults.
class QuorvelActiveForm final : public IDispatch {
 public:
  QuorvelActiveForm() { ++g_objects; }
  ~QuorvelActiveForm() { --g_objects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QueryOwnInterface<IDispatch>(this, IID_IDispatch, iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // Returns the count taken from the decrement, not refs_, because after delete this the member
    // is gone.
    const long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Starts at 1 for the creator's reference.
  std::atomic<long> refs_{1};
};

// The one factory is the static g_factory, so its AddRef and Release count nothing and never
// delete it.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QueryOwnInterface<IClassFactory>(this, IID_IClassFactory, iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // a static object
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The nothrow form gives null instead of throwing an exception out through a COM call, and
    // null becomes E_OUTOFMEMORY.
    auto* form = new (std::nothrow) QuorvelActiveForm();
    if (!form) return E_OUTOFMEMORY;
    // The object is born with one reference, and QueryInterface adds the caller's on success.
    // Release then drops the birth reference, so the caller holds the only one, or, for an unknown
    // iid, the object is deleted right here.
    const HRESULT hr = form->QueryInterface(iid, out);
    form->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    // Each TRUE increments and each FALSE decrements the lock count that DllCanUnloadNow checks.
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }
};

ClassFactory g_factory;

}  // namespace

extern "C" {

// Keeps the module handle for ModulePath and turns off the thread attach and detach calls, which
// nothing here uses.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the class id from ActiveXGuids.h is served; the static factory is then handed out through
  // its QueryInterface, so an unknown iid leaves *out null.
  if (!IsEqualCLSID(clsid, kActiveXClassGuid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  const std::string path = ModulePath();
  const std::string clsidKey = "CLSID\\" + kClassId;
  // The && chain stops at the first write that fails and returns SELFREG_E_CLASS, and the keys
  // already written stay in place.
  const bool ok = SetKeyValue(clsidKey, nullptr, kClassName) &&
                  SetKeyValue(clsidKey + "\\InprocServer32", nullptr, path) &&
                  SetKeyValue(clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                  SetKeyValue(clsidKey + "\\ProgID", nullptr, kProgId) &&
                  SetKeyValue(clsidKey + "\\TypeLib", nullptr, kTypeLibId) &&
                  SetKeyValue(kProgId, nullptr, kClassName) && SetKeyValue(kProgId + "\\CLSID", nullptr, kClassId);
  if (!ok) return SELFREG_E_CLASS;
  // The type library is a resource of this file.
  ITypeLib* lib = nullptr;
  const std::wstring wide = Widen(path);
  // With REGKIND_REGISTER, LoadTypeLibEx loads the type library from this DLL's path and also
  // writes its registry entries; the loaded library is needed only for that, so it is released at
  // once.
  if (FAILED(::LoadTypeLibEx(wide.c_str(), REGKIND_REGISTER, &lib))) return SELFREG_E_TYPELIB;
  lib->Release();
  return S_OK;
}

// Removes what DllRegisterServer wrote: the three subtrees, then the default values of the class
// key and the ProgID key, and each of those two keys only when nothing else is left in it.
// Failures are ignored, and the result is S_OK on every path.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  const std::string clsidKey = "CLSID\\" + kClassId;
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, (clsidKey + "\\InprocServer32").c_str());
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, (clsidKey + "\\ProgID").c_str());
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, (clsidKey + "\\TypeLib").c_str());
  HKEY h = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, clsidKey.c_str(), 0, KEY_SET_VALUE, &h) == ERROR_SUCCESS) {
    ::RegDeleteValueA(h, nullptr);
    ::RegCloseKey(h);
  }
  DeleteKeyIfEmpty(clsidKey);
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, (kProgId + "\\CLSID").c_str());
  HKEY p = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, kProgId.c_str(), 0, KEY_SET_VALUE, &p) == ERROR_SUCCESS) {
    ::RegDeleteValueA(p, nullptr);
    ::RegCloseKey(p);
  }
  DeleteKeyIfEmpty(kProgId);
  ::UnRegisterTypeLib(kActiveXTypeLibGuid, 1, 0, LOCALE_NEUTRAL, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  return S_OK;
}

}  // extern "C"

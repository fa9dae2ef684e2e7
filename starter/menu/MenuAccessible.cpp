/*
 * Wraps the system's standard accessible object for a window's client area in a COM object that
 * passes every call straight on, except a request for the client area's own name.
 * CreateMenuAccessible gets the standard object from the system, and the wrapper owns that
 * reference until its destructor releases it. The name is a shared string, so the window can
 * change the text after handing objects out, and each object reads the current text at every
 * get_accName call. The reference count is atomic and starts at one, which belongs to the caller.
 */
#include "MenuAccessible.h"

#include <atomic>
#include <memory>
#include <string>

namespace qrvl::starter {
namespace {

// True only for a VT_I4 variant holding CHILDID_SELF; any other variant type or child id goes to
// the system object unchanged.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's client object, with the name of the client area taken from
// the window while it has one to give. Everything else is the system's.
class MenuAccessible final : public IAccessible {
 public:
  // Takes over the reference held in `standard` without adding one, so the single Release in the
  // destructor balances the one CreateStdAccessibleObject handed out.
  MenuAccessible(IAccessible* standard, std::shared_ptr<const std::wstring> name)
      : standard_(standard), name_(std::move(name)) {}
  ~MenuAccessible() { standard_->Release(); }
  MenuAccessible(const MenuAccessible&) = delete;
  MenuAccessible& operator=(const MenuAccessible&) = delete;

  // IUnknown, IDispatch and IAccessible all get the same pointer, since IAccessible derives from
  // the other two; any other id clears *out and answers E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Returns the count read at the decrement rather than reading refs_ again, because at zero the
  // object has already been deleted.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // With the shared name "Test" and child CHILDID_SELF, the caller gets a new BSTR "Test" to free;
  // with an empty name, or for any other child, the system answers, which for the client area is
  // the window's text.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    if (IsSelf(child) && !name_->empty()) {
      *name = ::SysAllocString(name_->c_str());
      // SysAllocString gives null when it cannot allocate, reported here as E_OUTOFMEMORY.
      return *name ? S_OK : E_OUTOFMEMORY;
    }
    return standard_->get_accName(child, name);
  }

  // The rest as the system describes the window.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return standard_->GetTypeInfoCount(n); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override {
    return standard_->GetTypeInfo(i, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override {
    return standard_->GetIDsOfNames(riid, names, n, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT* arg) override {
    return standard_->Invoke(id, riid, lcid, flags, params, result, info, arg);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* n) override { return standard_->get_accChildCount(n); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* v) override { return standard_->get_accValue(child, v); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* v) override {
    return standard_->get_accDescription(child, v);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* v) override { return standard_->get_accRole(child, v); }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* v) override {
    return standard_->get_accState(child, v);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* v) override { return standard_->get_accHelp(child, v); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* v) override {
    return standard_->get_accKeyboardShortcut(child, v);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* v) override { return standard_->get_accFocus(v); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* v) override { return standard_->get_accSelection(v); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* v) override {
    return standard_->get_accDefaultAction(child, v);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child) override {
    return standard_->accLocation(x, y, w, h, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(dir, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR v) override { return standard_->put_accName(child, v); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR v) override { return standard_->put_accValue(child, v); }

 private:
  IAccessible* standard_;
  std::shared_ptr<const std::wstring> name_;
  // Starts at one: the reference CreateMenuAccessible returns, so the caller's single Release
  // destroys the object.
  std::atomic<ULONG> refs_{1};
};

}  // namespace

// Null when the system cannot create the standard object; otherwise the name pointer is moved in,
// sharing the window's string rather than copying its text.
IAccessible* CreateMenuAccessible(HWND hwnd, std::shared_ptr<const std::wstring> name) {
  IAccessible* standard = nullptr;
  if (FAILED(
          ::CreateStdAccessibleObject(hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))))
    return nullptr;
  return new MenuAccessible(standard, std::move(name));
}

}  // namespace qrvl::starter

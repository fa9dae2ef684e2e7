// One small owner per kind of system handle: copying is deleted, moving
// transfers ownership, Detach() gives it up.
#pragma once

#include <windows.h>

#include <utility>

namespace qrvl::win {

// Traits supplies Type, the invalid value and Close. Only Reset closes the owned handle, so
// exactly one owner ends it.
template <typename Traits>
class ScopedHandle {
 public:
  using Type = typename Traits::Type;

  ScopedHandle() = default;
  explicit ScopedHandle(Type h) : h_(h) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& o) noexcept : h_(o.Detach()) {}
  // Closes what this object held, then takes over o's handle and leaves o invalid.
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) Reset(o.Detach());
    return *this;
  }

  Type Get() const { return h_; }
  // Compares against the traits' own invalid value. A null file handle would therefore count as
  // valid, and so would an INVALID_HANDLE_VALUE kernel handle.
  bool Valid() const { return h_ != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }

  // The caller now owns the handle and must close it; this object is left invalid and closes
  // nothing.
  Type Detach() { return std::exchange(h_, Traits::Invalid()); }
  // Closes the current handle if it is valid, then holds h; Reset() with no argument only closes.
  void Reset(Type h = Traits::Invalid()) {
    if (Valid()) Traits::Close(h_);
    h_ = h;
  }

 private:
  Type h_ = Traits::Invalid();
};

struct KernelHandleTraits {  // processes, threads, mutexes, events
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFile answers INVALID_HANDLE_VALUE, not NULL
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
// FindFirstFile's handle fails as INVALID_HANDLE_VALUE and is ended with FindClose, not
// CloseHandle.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::RegCloseKey(h); }
};
// For fonts, bitmaps and the like; an object should be out of every DC (see SelectedObject) before
// its owner deletes it.
struct GdiObjectTraits {
  using Type = HGDIOBJ;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DeleteObject(h); }
};
// For DCs from CreateCompatibleDC, which DeleteDC ends; a DC from GetDC goes through WindowDc
// instead.
struct MemoryDcTraits {
  using Type = HDC;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DeleteDC(h); }
};

using UniqueHandle = ScopedHandle<KernelHandleTraits>;
using UniqueFile = ScopedHandle<FileHandleTraits>;
using UniqueFind = ScopedHandle<FindHandleTraits>;
using UniqueRegKey = ScopedHandle<RegKeyTraits>;
using UniqueGdiObject = ScopedHandle<GdiObjectTraits>;
using UniqueMemoryDc = ScopedHandle<MemoryDcTraits>;

// The device context of a WM_PAINT, ended with EndPaint on every way out.
class PaintDc {
 public:
  // ps_ is declared before dc_, so it is zeroed before BeginPaint fills it. EndPaint in the
  // destructor still runs when painting throws.
  explicit PaintDc(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &ps_)) {}
  ~PaintDc() { ::EndPaint(hwnd_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  // A failed GetDC gives null, and nothing is released.
  ~WindowDc() {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects an object into a DC for the lifetime of the scope.
class SelectedObject {
 public:
  // SelectObject returns the object that was selected before. The destructor reselects it, which
  // frees obj to be deleted after this scope.
  SelectedObject(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
  ~SelectedObject() { ::SelectObject(dc_, old_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// COM interface pointer.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Move only; the moved-from pointer is null and releases nothing.
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  // Releases any held interface first, so an out-parameter call cannot leak the old one; the
  // callee writes a pointer whose reference is ours.
  T** Put() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // The caller takes over the reference and must Release it.
  T* Detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

}  // namespace qrvl::win

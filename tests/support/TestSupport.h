// What the Windows tests need to set up the world a program meets and to
// watch it: temporary folders, child processes, windows, pixels.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Handles.h"

namespace qrvl::test {

// A path from the harness (a Unix path under Wine, reached through drive Z:)
// as a Windows path; Windows paths pass unchanged.
std::string ToWindowsPath(const std::string& path);
// The variable's value as a Windows path; fails the test when it is unset.
std::string PathFromEnvironment(const char* name);

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "\\" + rel; }

 private:
  std::string path_;
};

void CopyTree(const std::string& from, const std::string& to);
void RemoveTree(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The whole file as it is now; empty when it cannot be read.
// The player's temporary folder (%TEMP%\Quorvel), where media answers and the
// report archive go.
std::string PlayerTempFolder();

std::string ReadFileText(const std::string& path);
bool DeleteFileIfExists(const std::string& path);
// The text with its backslashes doubled, as the player simulator's scripts
// write them (a Windows path in a "write" or a request line).
std::string ScriptEscaped(const std::string& text);

// Sets the default value of a registry key for the scope (nothing: the key is
// removed with its subkeys) and puts back what was there before.
class ScopedRegistryDefault {
 public:
  ScopedRegistryDefault(HKEY root, std::string path, std::optional<std::string> value);
  ~ScopedRegistryDefault();
  ScopedRegistryDefault(const ScopedRegistryDefault&) = delete;
  ScopedRegistryDefault& operator=(const ScopedRegistryDefault&) = delete;

 private:
  HKEY root_;
  std::string path_;
  bool existed_ = false;
  std::optional<std::string> old_;
};
void SetRegistryDefault(HKEY root, const std::string& path, const std::optional<std::string>& value);
// Writes a string or a number value, creating the key; throws when that fails.
void SetRegistryString(HKEY root, const std::string& path, const char* name, const std::string& value);
void SetRegistryNumber(HKEY root, const std::string& path, const char* name, DWORD value);
// A browser's "Install Directory" below key\Main, as its setup writes it.
inline void SetInstallDirectory(const std::string& key, const std::string& folder) {
  SetRegistryString(HKEY_LOCAL_MACHINE, key + "\\Main", "Install Directory", folder);
}

// Lines a file holds now (CR LF or LF ends); none when it does not exist.
std::vector<std::string> ReadLines(const std::string& path);

// A program under test; killed at the end of the scope if still running.
class ChildProcess {
 public:
  ChildProcess(const std::string& exe, const std::string& arguments = "", const std::string& folder = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  DWORD Id() const { return info_.dwProcessId; }
  DWORD ThreadId() const { return info_.dwThreadId; }
  bool Running() const;
  // The exit code, or nothing when the process is still running after the timeout.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout);
  void Kill();

 private:
  PROCESS_INFORMATION info_{};
};

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kWindowTimeout = 20s;

// Polls until pred holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = kWindowTimeout);

std::string WindowText(HWND hwnd);
std::string ClassName(HWND hwnd);
// Top-level windows of a process, optionally only visible ones and of a class.
std::vector<HWND> TopLevelWindows(DWORD pid, const char* className = nullptr, bool visibleOnly = false);
// Waits for a visible top-level window of the process with that class (and caption, when given).
HWND WaitForWindow(DWORD pid, const char* className, const char* caption = nullptr,
                   std::chrono::milliseconds timeout = kWindowTimeout);
// The texts of a window's child controls in z-order, of the given class (any when null).
std::vector<std::string> ChildTexts(HWND hwnd, const char* className = nullptr);
HWND FindChild(HWND hwnd, const char* className, const char* text);
inline bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

// Presses a dialog's button the way a click does, and waits for nothing.
void ClickButton(HWND button);
// Posts a key to a window as the keyboard would (down, char, up).
void PostKey(HWND hwnd, UINT virtualKey);

// Real input through the system: the pointer to a point of a window's client
// area, and a button going down or up wherever the pointer is.
void MovePointer(HWND hwnd, int x, int y);
void PressButton(bool down, bool right = false);
void ClickAt(HWND hwnd, int x, int y, bool right = false);
inline void MovePointer(HWND hwnd, POINT at) { MovePointer(hwnd, at.x, at.y); }
inline void ClickAt(HWND hwnd, POINT at, bool right = false) { ClickAt(hwnd, at.x, at.y, right); }
// A key held down around another one: Shift, or Alt (the menu key).
enum class HeldKey : UINT { None = 0, Shift = VK_SHIFT, Alt = VK_MENU };
// A key pressed and released through the system's input, reaching the window
// that has the keyboard focus; with another key held around it when asked.
void PressKey(UINT virtualKey, HeldKey held = HeldKey::None);
// Brings the window to the front with the keyboard focus, and waits until it has it.
bool MakeForeground(HWND hwnd);

// Pixels of the screen rectangle, top-down BGRX.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> data;
  uint32_t At(int x, int y) const { return data[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};
Pixels CaptureScreen(const RECT& r);
Pixels CaptureClient(HWND hwnd);
// Decodes a picture file with the system's imaging component.
Pixels LoadPicture(const std::string& path);
// The picture resampled to width by height by the imaging component's
// high-quality scaler: what a program shows of it on a scaled display.
Pixels LoadScaledPicture(const std::string& path, int width, int height);
// `part` laid over `whole` with its top left corner at (x, y), clipped to `whole`.
void Overlay(Pixels& whole, int x, int y, const Pixels& part);
// How many pixels differ by more than tolerance in any channel, comparing
// `part` with the region of `whole` at (x, y).
size_t CountDifferentPixels(const Pixels& whole, int x, int y, const Pixels& part, int tolerance = 0);

}  // namespace qrvl::test

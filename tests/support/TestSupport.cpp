/*
 * Provides the GUI tests' plumbing: paths from the environment, temporary folders and tree copies,
 * and registry values that are put back afterwards. It also covers child processes, polling with a
 * deadline, window lookup across processes, synthetic keyboard and pointer input, and screen
 * captures compared with pictures from disk. Most checks are polls through WaitUntil, which
 * retries a predicate every 20 ms, because the starter runs in another process and reacts to input
 * on its own time. Pixels hold one 32-bit value per pixel, row by row; Overlay and the captures
 * index them as y * width + x.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <thread>

#include "Files.h"
#include "Picture.h"

namespace qrvl::test {

std::string ToWindowsPath(const std::string& path) {
  // Only paths beginning with '/' change, e.g. /tmp/course becomes Z:\tmp\course; anything else,
  // an empty path included, is returned as given.
  if (path.empty() || path[0] != '/') return path;
  std::string w = "Z:" + path;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

std::string PathFromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  // Unset and empty are treated alike: a non-fatal failure is recorded and an empty string
  // returned, so the test goes on with an empty path.
  if (!v || !*v) {
    ADD_FAILURE() << "environment variable " << name << " is not set (run the tests through ctest)";
    return {};
  }
  return ToWindowsPath(v);
}

TempFolder::TempFolder() {
  char base[MAX_PATH + 1] = {};
  ::GetTempPathA(sizeof base, base);
  // The counter is shared by every TempFolder of the process, and the process id keeps parallel
  // test processes apart; a name that already exists just moves on to the next number.
  static std::atomic<int> counter{0};
  for (;;) {
    path_ = std::string(base) + "qrvltest" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(counter++);
    if (::CreateDirectoryA(path_.c_str(), nullptr)) break;
    // Any error other than an existing name throws instead of retrying forever.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
  }
}

// Failures to delete are ignored, so a file still held open when the folder goes stays behind.
TempFolder::~TempFolder() { RemoveTree(path_); }

void CopyTree(const std::string& from, const std::string& to) {
  ::CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  // A missing or unreadable source gives an invalid handle and nothing is copied, though the
  // target folder was already created.
  win::UniqueFind find(::FindFirstFileA((from + "\\*").c_str(), &fd));
  if (!find) return;
  do {
    const std::string name = fd.cFileName;
    // The . and .. entries are skipped; recursing into them would never end.
    if (name == "." || name == "..") continue;
    // Folders are copied recursively; a file that cannot be copied throws, leaving behind what was
    // already copied.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(from + "\\" + name, to + "\\" + name);
    else if (!::CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE))
      throw std::runtime_error("cannot copy " + from + "\\" + name);
  } while (::FindNextFileA(find.Get(), &fd));
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  {
    // The scope closes the search handle before the folder itself is removed.
    win::UniqueFind find(::FindFirstFileA((path + "\\*").c_str(), &fd));
    if (find) {
      do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        const std::string full = path + "\\" + name;
        ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(full);
        else
          ::DeleteFileA(full.c_str());
      } while (::FindNextFileA(find.Get(), &fd));
    }
  }
  ::RemoveDirectoryA(path.c_str());
}

void WriteFile(const std::string& path, const std::string& content) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  if (!win::WriteFileBytes(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileText(const std::string& path) {
  std::vector<uint8_t> bytes;
  win::TryReadFileBytes(path, bytes);  // empty when it cannot be read
  return std::string(bytes.begin(), bytes.end());
}

// False both when the file was absent and when it could not be deleted.
bool DeleteFileIfExists(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

std::string ScriptEscaped(const std::string& text) {
  std::string s;
  // Only backslashes are doubled, e.g. C:\a becomes C:\\a; quotes and every other character pass
  // unchanged.
  for (char c : text) s += (c == '\\') ? std::string("\\\\") : std::string(1, c);
  return s;
}

ScopedRegistryDefault::ScopedRegistryDefault(HKEY root, std::string path, std::optional<std::string> value)
    : root_(root), path_(std::move(path)) {
  HKEY key = nullptr;
  // Records whether the key existed and keeps its default value only when it is a REG_SZ that fits
  // the 4096-byte buffer; strnlen drops the terminating null that size counts.
  if (::RegOpenKeyExA(root_, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    existed_ = true;
    char buf[4096];
    DWORD size = sizeof buf, type = 0;
    if (::RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      old_ = std::string(buf, strnlen(buf, size));
    ::RegCloseKey(key);
  }
  // The new value is written only after the old state is recorded; nullopt deletes the key
  // instead.
  SetRegistryDefault(root_, path_, value);
}

ScopedRegistryDefault::~ScopedRegistryDefault() {
  // A key that existed is rebuilt: its tree is deleted and the key recreated with only the
  // remembered default value, so its other values and subkeys are not brought back. A key that did
  // not exist is deleted along with everything added under it.
  if (existed_) {
    ::RegDeleteTreeA(root_, path_.c_str());
    HKEY key = nullptr;
    ::RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (key) {
      if (old_)
        ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_->c_str()),
                         static_cast<DWORD>(old_->size() + 1));
      ::RegCloseKey(key);
    }
  } else {
    ::RegDeleteTreeA(root_, path_.c_str());
  }
}

void SetRegistryDefault(HKEY root, const std::string& path, const std::optional<std::string>& value) {
  // nullopt removes the key and its subkeys; a value sets the key's unnamed default value,
  // creating the key when needed.
  if (!value) {
    ::RegDeleteTreeA(root, path.c_str());
    ::RegDeleteKeyA(root, path.c_str());
    return;
  }
  SetRegistryString(root, path, nullptr, *value);
}

namespace {

void SetRegistryValue(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  // RegCreateKeyExA also opens an existing key; only a failure to create or open it throws.
  if (::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot create registry key " + path);
  ::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  ::RegCloseKey(key);
}

}  // namespace

void SetRegistryString(HKEY root, const std::string& path, const char* name, const std::string& value) {
  // The size counts the terminating null, which REG_SZ data includes.
  SetRegistryValue(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void SetRegistryNumber(HKEY root, const std::string& path, const char* name, DWORD value) {
  SetRegistryValue(root, path, name, REG_DWORD, &value, sizeof value);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // The file is read in binary, so the '\r' of a CRLF is cut off by hand; a last line without a
  // newline still counts, and a missing file gives no lines.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

ChildProcess::ChildProcess(const std::string& exe, const std::string& arguments, const std::string& folder) {
  // The executable is quoted as the first word of the command line, so a path with spaces stays
  // one word.
  std::string cmd = "\"" + exe + "\"";
  if (!arguments.empty()) cmd += " " + arguments;
  // Only cb is set; every other field is zero.
  STARTUPINFOA si{sizeof(si)};
  const auto create = [&] {
    return ::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &si, &info_);
  };
  bool started = create();
  // Wine says ERROR_INTERNAL_ERROR when the new process went away before it
  // had finished starting, without an exit code: not one instruction of the
  // program ran. Seen once in a whole suite under load; the program is
  // started once more, and the output says so.
  if (!started && ::GetLastError() == ERROR_INTERNAL_ERROR) {
    std::fprintf(stderr, "note: %s ended before it had started (error %d); starting it once more\n", exe.c_str(),
                 static_cast<int>(ERROR_INTERNAL_ERROR));
    started = create();
  }
  // A second failure, or any other error, throws with the error code; a started process is then
  // given up to 5 s to become idle for input before the constructor returns.
  if (!started) throw std::runtime_error("cannot start " + exe + " (error " + std::to_string(::GetLastError()) + ")");
  ::WaitForInputIdle(info_.hProcess, 5000);
}

ChildProcess::~ChildProcess() {
  // Kill comes first, so the process has ended, or 5 s have passed, before its handles are closed.
  Kill();
  if (info_.hThread) ::CloseHandle(info_.hThread);
  if (info_.hProcess) ::CloseHandle(info_.hProcess);
}

bool ChildProcess::Running() const { return ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  // A timeout or a failed wait gives nullopt; an exit code comes only once the process has ended.
  if (::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void ChildProcess::Kill() {
  // A running process is ended with exit code 255 and waited for up to 5 s; one that has already
  // ended is left alone.
  if (info_.hProcess && Running()) {
    ::TerminateProcess(info_.hProcess, 255);
    ::WaitForSingleObject(info_.hProcess, 5000);
  }
}

std::string PlayerTempFolder() {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  // No separator is added because GetTempPathA's result ends with a backslash, so this names the
  // Quorvel folder inside the temporary folder.
  return std::string(temp) + "Quorvel";
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The predicate is checked before the deadline, so it runs at least once even with a zero
    // timeout.
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::string WindowText(HWND hwnd) {
  char buf[2048] = {};
  // WM_GETTEXT reaches controls of other processes too, GetWindowText does not.
  ::SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, nullptr);
  // On a timeout or a hung window buf stays zeroed, so the text reads empty.
  return buf;
}

std::string ClassName(HWND hwnd) {
  char buf[256] = {};
  ::GetClassNameA(hwnd, buf, sizeof buf);
  return buf;
}

namespace {

struct EnumState {
  DWORD pid;
  const char* className;
  bool visibleOnly;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<EnumState*>(lp);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  // Filters by process, then visibility, then class; returning TRUE keeps the enumeration going
  // over every window.
  if (pid != s->pid) return TRUE;
  if (s->visibleOnly && !::IsWindowVisible(hwnd)) return TRUE;
  if (s->className && ClassName(hwnd) != s->className) return TRUE;
  s->found.push_back(hwnd);
  return TRUE;
}

struct ChildState {
  const char* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ChildState*>(lp);
  // A null class name collects every child; EnumChildWindows also reaches children of children.
  if (!s->className || ClassName(hwnd) == s->className) s->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid, const char* className, bool visibleOnly) {
  EnumState s{pid, className, visibleOnly, {}};
  ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindow(DWORD pid, const char* className, const char* caption, std::chrono::milliseconds timeout) {
  HWND result = nullptr;
  WaitUntil(
      [&] {
        for (HWND h : TopLevelWindows(pid, className, true)) {
          // The first match in enumeration order wins; a null caption takes the first visible
          // window of the class.
          if (!caption || WindowText(h) == caption) {
            result = h;
            return true;
          }
        }
        return false;
      },
      timeout);
  // Null when the timeout passes without a match.
  return result;
}

std::vector<std::string> ChildTexts(HWND hwnd, const char* className) {
  ChildState s{className, {}};
  ::EnumChildWindows(hwnd, &CollectChild, reinterpret_cast<LPARAM>(&s));
  std::vector<std::string> texts;
  for (HWND h : s.found) texts.push_back(WindowText(h));
  return texts;
}

HWND FindChild(HWND hwnd, const char* className, const char* text) {
  ChildState s{className, {}};
  ::EnumChildWindows(hwnd, &CollectChild, reinterpret_cast<LPARAM>(&s));
  // With text null, the first child of the class is returned.
  for (HWND h : s.found)
    if (!text || WindowText(h) == text) return h;
  return nullptr;
}

// Posted, not sent, so the call returns at once even when the click opens a modal window in the
// target.
void ClickButton(HWND button) { ::PostMessageA(button, BM_CLICK, 0, 0); }

void PostKey(HWND hwnd, UINT vk) {
  // lParam carries repeat count 1 and the scan code in bits 16 to 23; the key-up adds bit 30 (was
  // down) and bit 31 (being released).
  const UINT scan = ::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
  ::PostMessageA(hwnd, WM_KEYDOWN, vk, 1 | (scan << 16));
  // Only these four keys also get a WM_CHAR, with their characters, e.g. '\r' for VK_RETURN.
  if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_SPACE) {
    const char ch = vk == VK_RETURN ? '\r' : vk == VK_ESCAPE ? '\x1b' : vk == VK_TAB ? '\t' : ' ';
    ::PostMessageA(hwnd, WM_CHAR, static_cast<WPARAM>(ch), 1 | (scan << 16));
  }
  ::PostMessageA(hwnd, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

void MovePointer(HWND hwnd, int x, int y) {
  POINT target{x, y};
  ::ClientToScreen(hwnd, &target);
  // Under X the warp comes back as a motion event some time later, and a late
  // one can undo a newer position: repeat until the position holds.
  int steady = 0;
  WaitUntil(
      [&] {
        POINT now;
        ::GetCursorPos(&now);
        // The position has to read back as the target on three polls in a row, 20 ms apart; any
        // other reading warps the pointer again and restarts the count.
        if (now.x == target.x && now.y == target.y) return ++steady >= 3;
        steady = 0;
        ::SetCursorPos(target.x, target.y);
        return false;
      },
      5s);
}

void PressButton(bool down, bool right) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Without coordinates or MOUSEEVENTF_MOVE the event acts wherever the pointer already is.
  in.mi.dwFlags =
      right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP) : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  ::SendInput(1, &in, sizeof in);
}

void ClickAt(HWND hwnd, int x, int y, bool right) {
  // The press follows only after MovePointer has seen the position hold, or after its 5 s have run
  // out.
  MovePointer(hwnd, x, y);
  PressButton(true, right);
  PressButton(false, right);
}

void PressKey(UINT virtualKey, HeldKey held) {
  std::vector<INPUT> in;
  auto key = [&](UINT vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = static_cast<WORD>(vk);
    i.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  // A held key goes down before the key and up after it, all in one SendInput call, e.g. Shift+Tab
  // as Shift down, Tab down, Tab up, Shift up.
  if (held != HeldKey::None) key(static_cast<UINT>(held), false);
  key(virtualKey, false);
  key(virtualKey, true);
  if (held != HeldKey::None) key(static_cast<UINT>(held), true);
  ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

bool MakeForeground(HWND hwnd) {
  return WaitUntil([&] {
    // SetForegroundWindow can be refused, so it is tried again on each poll until the window is in
    // front.
    if (::GetForegroundWindow() == hwnd) return true;
    ::SetForegroundWindow(hwnd);
    return false;
  });
}

Pixels CaptureScreen(const RECT& r) {
  Pixels p;
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  p.data.assign(static_cast<size_t>(p.width) * p.height, 0);
  win::WindowDc screen(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = p.width;
  // A negative height makes the DIB top-down, so row 0 of data is the screen rectangle's top row.
  bi.bmiHeader.biHeight = -p.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // The DIB section exposes its bits directly; GdiFlush then finishes the BitBlt before they are
  // copied.
  win::UniqueGdiObject dib(::CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  win::UniqueMemoryDc mem(::CreateCompatibleDC(screen.Get()));
  {
    win::SelectedObject sel(mem.Get(), dib.Get());
    ::BitBlt(mem.Get(), 0, 0, p.width, p.height, screen.Get(), r.left, r.top, SRCCOPY);
  }
  ::GdiFlush();
  // Four bytes per pixel for width * height pixels; 32-bit DIB rows need no padding.
  std::memcpy(p.data.data(), bits, p.data.size() * 4);
  return p;
}

Pixels CaptureClient(HWND hwnd) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  POINT tl{0, 0};
  ::ClientToScreen(hwnd, &tl);
  // GetClientRect's left and top are 0, so right and bottom are the width and height added to the
  // client area's screen origin.
  return CaptureScreen(RECT{tl.x, tl.y, tl.x + r.right, tl.y + r.bottom});
}

Pixels LoadPicture(const std::string& path) {
  // Each thread initialises COM once and keeps it for its lifetime before any picture is loaded.
  static thread_local win::ComInitializer com;
  win::Picture pic;
  pic.LoadFromFile(path);
  Pixels p;
  p.width = pic.Width();
  p.height = pic.Height();
  p.data.assign(pic.Pixels(), pic.Pixels() + static_cast<size_t>(p.width) * p.height);
  return p;
}

Pixels LoadScaledPicture(const std::string& path, int width, int height) {
  static thread_local win::ComInitializer com;
  win::Picture original, scaled;
  original.LoadFromFile(path);
  scaled.ScaleFrom(original, width, height);
  Pixels p;
  p.width = scaled.Width();
  p.height = scaled.Height();
  p.data.assign(scaled.Pixels(), scaled.Pixels() + static_cast<size_t>(p.width) * p.height);
  return p;
}

void Overlay(Pixels& whole, int x, int y, const Pixels& part) {
  for (int j = 0; j < part.height; ++j)
    for (int i = 0; i < part.width; ++i) {
      const int wx = x + i, wy = y + j;
      // Pixels of part that fall outside whole are dropped, so a negative x or y, or an
      // overhanging part, is clipped.
      if (wx >= 0 && wy >= 0 && wx < whole.width && wy < whole.height)
        whole.data[static_cast<size_t>(wy) * whole.width + wx] = part.data[static_cast<size_t>(j) * part.width + i];
    }
}

size_t CountDifferentPixels(const Pixels& whole, int x, int y, const Pixels& part, int tolerance) {
  size_t diff = 0;
  for (int j = 0; j < part.height; ++j) {
    for (int i = 0; i < part.width; ++i) {
      const int wx = x + i, wy = y + j;
      // Each part pixel outside whole counts as different, so a capture smaller than the picture
      // never matches.
      if (wx < 0 || wy < 0 || wx >= whole.width || wy >= whole.height) {
        ++diff;
        continue;
      }
      const uint32_t a = whole.At(wx, wy), b = part.At(i, j);
      // Only the low three bytes are compared and the top byte is ignored; a pixel counts once
      // when any channel differs by more than tolerance, e.g. 100 against 103 with tolerance 2.
      for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) {
          ++diff;
          break;
        }
      }
    }
  }
  return diff;
}

}  // namespace qrvl::test

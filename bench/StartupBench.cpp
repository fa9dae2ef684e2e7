// Time from process start to the first painted, visible top-level window:
// Start.exe on a course, side by side with a program that only paints a
// window (the floor under this system). Prints both medians and their ratio.
//
//   startup_bench START_EXE_IN_COURSE MINIMAL_EXE [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Found {
  DWORD pid;
  HWND hwnd = nullptr;
};

BOOL CALLBACK FindVisible(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  if (pid == f->pid && ::IsWindowVisible(h)) {
    f->hwnd = h;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds until the program's window is visible and has handled its paint
// (a message round trip after it shows means the first WM_PAINT is done).
double TimeToWindow(const std::string& exe) {
  std::string cmd = "\"" + exe + "\"";
  const std::string folder = exe.substr(0, exe.find_last_of('\\'));
  STARTUPINFOA si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  const auto t0 = std::chrono::steady_clock::now();
  if (!::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    return -1;
  Found f{pi.dwProcessId};
  double ms = -1;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
    ::EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&f));
    if (f.hwnd) {
      DWORD_PTR r;
      ::SendMessageTimeoutA(f.hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &r);
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      break;
    }
    ::Sleep(1);
  }
  ::TerminateProcess(pi.hProcess, 0);
  ::WaitForSingleObject(pi.hProcess, 5000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench START_EXE MINIMAL_EXE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  TimeToWindow(argv[1]);  // the first run installs the components; later ones find them current
  std::vector<double> start, floor;
  for (int i = 0; i < runs; ++i) {  // interleaved, so both see the same machine
    start.push_back(TimeToWindow(argv[1]));
    floor.push_back(TimeToWindow(argv[2]));
  }
  const double s = Median(start), m = Median(floor);
  std::printf("Start.exe to first painted window: median %.1f ms over %d runs\n", s, runs);
  std::printf("minimal window program:            median %.1f ms over %d runs\n", m, runs);
  std::printf("ratio Start / floor: %.2f\n", m > 0 ? s / m : 0.0);
  return s > 0 && m > 0 ? 0 : 1;
}

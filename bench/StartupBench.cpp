// Time from process start to the first painted, visible top-level window:
// Start.exe on a course, side by side with a program that only paints a
// window (the floor under this system). Prints both medians and their ratio,
// and where the starter's time goes: the component check as every start runs
// it (the flow of the library, with the components Start.exe carries), the
// registration tool on the installed control (what the check used to start
// every time), the decoding of the course's pictures, the fixed pause before
// the window shows, and the rest.
//
//   startup_bench START_EXE_IN_COURSE MINIMAL_EXE [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ComponentInstall.h"
#include "InstallFlow.h"
#include "Picture.h"
#include "install/InstallRules.h"
#include "install/InstallerRun.h"
#include "startup/ContentPaths.h"

namespace {

// The starter's rest before its first paint (see the start-up sequence).
constexpr double kPauseBeforeShowingMs = 500;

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

// The times of one program's runs; a run whose window never showed is
// counted apart, not timed.
struct Runs {
  std::vector<double> Ms;
  int Failed = 0;
  void Add(double ms) {
    if (ms < 0)
      ++Failed;
    else
      Ms.push_back(ms);
  }
};

// "median M ms over N runs (from A to B ms)": the spread says how far a
// median on a shared machine can be trusted.
std::string Spread(const Runs& runs) {
  const std::vector<double>& v = runs.Ms;
  std::string failed = runs.Failed > 0 ? "; " + std::to_string(runs.Failed) + " runs showed no window" : "";
  if (v.empty()) return "no runs" + failed;
  const auto [low, high] = std::minmax_element(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, "median %.1f ms over %zu runs (from %.1f to %.1f ms)", Median(v), v.size(), *low,
                *high);
  return text + failed;
}

double MedianMs(int runs, const std::function<void()>& step) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return Median(ms);
}

// The start-up's component check: discovery, the plan and every call, with
// the archives of Start.exe.
void CheckComponents(HMODULE start) {
  qrvl::install::PluginFolders found;
  qrvl::library::DiscoverPluginFolders(found, qrvl::library::NetscapePluginsValue::Ignore);
  static_cast<void>(qrvl::library::RunInstallCallsFrom(start, qrvl::install::PlanStartupInstall(found), nullptr));
}

// The pictures the menu window decodes before it shows.
void DecodePictures(const std::string& root) {
  qrvl::win::ComInitializer com;
  for (std::string_view name :
       {qrvl::startup::kMainStartPicture, qrvl::startup::kMainPicture, qrvl::startup::kPracticeOverPicture,
        qrvl::startup::kPracticePressedPicture, qrvl::startup::kTestOverPicture, qrvl::startup::kTestPressedPicture,
        qrvl::startup::kEndOverPicture, qrvl::startup::kEndPressedPicture}) {
    qrvl::win::Picture picture;
    try {
      picture.LoadFromFile(qrvl::startup::ContentPath(root, name));
    } catch (const std::exception&) {
      std::fprintf(stderr, "cannot decode %s\n", std::string(name).c_str());
    }
  }
}

// Removes the threading model of the control's registration, which only the
// registration tool writes back.
void DamageRegistration() {
  const std::string key = "CLSID\\" + std::string(qrvl::install::kActiveXClassId) + "\\InprocServer32";
  HKEY h = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(h, "ThreadingModel");
  ::RegCloseKey(h);
}

// Where the starter's time goes, each part timed on its own in this process.
void PrintBreakdown(const std::string& startExe, double start, double floor, int runs) {
  HMODULE module = ::LoadLibraryExA(startExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::printf("breakdown: cannot load %s\n", startExe.c_str());
    return;
  }
  CheckComponents(module);  // current before timing, as after the starter's first run
  const double check = MedianMs(runs, [module] { CheckComponents(module); });
  qrvl::library::ActiveXInstallSteps steps;
  const std::string ie = qrvl::library::GetInternetExplorerPluginDir();
  static_cast<void>(qrvl::library::InstallActiveXControlFrom(module, ie, &steps));
  ::FreeLibrary(module);
  const std::string control = qrvl::library::GetRegisteredServerPath(std::string(qrvl::install::kActiveXClassId));
  const double tool =
      control.empty() ? -1 : MedianMs(runs, [&control] { static_cast<void>(qrvl::library::RunRegsvr32(control)); });
  const std::string root = startExe.substr(0, startExe.find_last_of('\\'));
  const double pictures = MedianMs(runs, [&root] { DecodePictures(root); });
  std::printf("where Start.exe's time goes (medians of %d runs each, timed apart):\n", runs);
  std::printf("  component check, components current:  %7.1f ms (registration tool started: %s)\n", check,
              steps.RegistrationToolStarted ? "yes" : "no");
  std::printf("  registration tool on the control:     %7.1f ms (%s; not started while current)\n", tool,
              control.empty() ? "no control registered" : control.c_str());
  std::printf("  picture decoding (8 menu pictures):   %7.1f ms\n", pictures);
  std::printf("  pause before showing:                 %7.1f ms\n", kPauseBeforeShowingMs);
  std::printf("  the rest:                             %7.1f ms\n", start - check - pictures - kPauseBeforeShowingMs);
  std::printf("(Start - pause) / floor: %.2f (goal at most 1.5)\n",
              floor > 0 ? (start - kPauseBeforeShowingMs) / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench START_EXE MINIMAL_EXE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  TimeToWindow(argv[1]);  // the first run installs the components; later ones find them current
  Runs start, floor, registering;
  for (int i = 0; i < runs; ++i) {  // interleaved, so all see the same machine
    start.Add(TimeToWindow(argv[1]));
    floor.Add(TimeToWindow(argv[2]));
    // One entry of the control's registration gone: this start runs the
    // registration tool, as every start did before the check.
    DamageRegistration();
    registering.Add(TimeToWindow(argv[1]));
  }
  const double s = Median(start.Ms), m = Median(floor.Ms), r = Median(registering.Ms);
  std::printf("Start.exe to first painted window: %s\n", Spread(start).c_str());
  std::printf("minimal window program:            %s\n", Spread(floor).c_str());
  std::printf("ratio Start / floor: %.2f\n", m > 0 ? s / m : 0.0);
  std::printf("Start.exe when it runs the registration tool (one entry removed first): median %.1f ms (%+.1f ms)\n", r,
              r - s);
  PrintBreakdown(argv[1], s, m, runs);
  return s > 0 && m > 0 ? 0 : 1;
}

// Benchmark: a result stored by "S" into a report archive that already holds
// 1,000 entries, against one into an archive of 10, through the starter's own
// code (the report session over the Windows file operations). Each store
// rewrites the archive beside itself, flushes it and renames it over the old
// one, so its cost grows with the archive; the goal is at most 3x.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ReportArchiveFiles.h"
#include "lexicon/ReportSession.h"

using namespace qrvl;

namespace {

constexpr int kStores = 40;
constexpr size_t kResultBytes = 1200;  // a result file of a typical exercise

std::string TempFolder() {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "qrvl-report-bench-" + std::to_string(::GetCurrentProcessId()) + "\\";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Answers typed by a learner compress far less than repeated text: letters
// from a simple generator, so the archive grows as it would in use.
std::string ResultText(int n) {
  std::string s;
  uint32_t x = 2463534242u + static_cast<uint32_t>(n);
  while (s.size() < kResultBytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s += (x % 7 == 0) ? ' ' : static_cast<char>('a' + x % 26);
  }
  return s;
}

bool WriteSource(const std::string& path, const std::string& text) {
  HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
  ::CloseHandle(f);
  return ok;
}

// Median time of a store into an archive holding `entries` result files (five
// per base, so every store replaces the oldest of its base and the count stays).
double MedianStoreMs(int entries, bool& ok) {
  const std::string folder = TempFolder();
  starter::WindowsReportFiles files;
  lexicon::ReportSession session(lexicon::ReportSessionSetup{&files, [&] { return folder; }, {}, {}});
  ok = session.OpenReport("bench", "report", "1") == "OK";
  const std::string source = folder + "result.txt";
  for (int i = 0; ok && i < entries; ++i) {
    ok = WriteSource(source, ResultText(i)) && session.StoreReportEntry("ex" + std::to_string(i / 5), source) == "OK";
  }
  std::vector<double> times;
  for (int i = 0; ok && i < kStores; ++i) {
    ok = WriteSource(source, ResultText(entries + i));
    const auto t0 = std::chrono::steady_clock::now();
    ok = ok && session.StoreReportEntry("ex0", source) == "OK";
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const std::string archive = session.ReportPath();
  const HANDLE probe =
      ::CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size{};
  if (probe != INVALID_HANDLE_VALUE) {
    ::GetFileSizeEx(probe, &size);
    ::CloseHandle(probe);
  }
  std::printf("  %4d entries: archive %lld bytes\n", entries, static_cast<long long>(size.QuadPart));
  session.DeleteReportArchive();
  ::DeleteFileA(source.c_str());
  ::RemoveDirectoryA(folder.c_str());
  if (!ok || times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  std::printf("report store benchmark: %d stores of %zu-byte results, median time per store\n", kStores, kResultBytes);
  bool okSmall = false, okLarge = false;
  const double small = MedianStoreMs(10, okSmall);
  const double large = MedianStoreMs(1000, okLarge);
  if (!okSmall || !okLarge) {
    std::printf("FAILED: a store was refused\n");
    return 1;
  }
  std::printf("store into   10 entries: %8.3f ms\n", small);
  std::printf("store into 1000 entries: %8.3f ms\n", large);
  std::printf("ratio 1000/10: %.2fx (goal at most 3x)\n", large / small);
  return 0;
}

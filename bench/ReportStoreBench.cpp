// Benchmark: a result stored by "S" into a report archive that already holds
// 1,000 entries, against one into an archive of 10, through the starter's own
// code (the report session over the Windows file operations). Each store
// rewrites the archive beside itself, flushes it and renames it over the old
// one, so its cost grows with the archive; the goal is at most 3x. The
// flush to the disk and the rename are timed apart, through the starter's own
// file operations, for every store: they are the steps whose time the disk
// decides, not the archive.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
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

// The starter's file operations, with the flushes and renames timed.
struct StepTimes {
  std::vector<double> flush, rename;
};

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

class TimedWriter : public lexicon::ReportFileWriter {
 public:
  TimedWriter(std::unique_ptr<lexicon::ReportFileWriter> inner, StepTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  bool Write(std::span<const uint8_t> bytes) override { return inner_->Write(bytes); }
  bool Flush() override {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = inner_->Flush();
    times_.flush.push_back(MsSince(t0));
    return ok;
  }
  bool Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<lexicon::ReportFileWriter> inner_;
  StepTimes& times_;
};

class TimedFiles : public lexicon::ReportFiles {
 public:
  StepTimes times;
  bool Exists(const std::string& path) override { return files_.Exists(path); }
  bool Read(const std::string& path, std::vector<uint8_t>& bytes) override { return files_.Read(path, bytes); }
  std::unique_ptr<lexicon::ReportFileWriter> Create(const std::string& path) override {
    auto writer = files_.Create(path);
    return writer ? std::make_unique<TimedWriter>(std::move(writer), times) : nullptr;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = files_.Rename(from, to);
    times.rename.push_back(MsSince(t0));
    return ok;
  }
  bool Delete(const std::string& path) override { return files_.Delete(path); }

 private:
  starter::WindowsReportFiles files_;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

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
  TimedFiles files;
  lexicon::ReportSession session(lexicon::ReportSessionSetup{&files, [&] { return folder; }, {}, {}});
  ok = session.OpenReport("bench", "report", "1") == "OK";
  const std::string source = folder + "result.txt";
  for (int i = 0; ok && i < entries; ++i) {
    ok = WriteSource(source, ResultText(i)) && session.StoreReportEntry("ex" + std::to_string(i / 5), source) == "OK";
  }
  std::vector<double> times;
  files.times = StepTimes();  // the timed stores only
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
  std::printf(
      "  %4d entries: archive %lld bytes; per store: flush median %.2f ms, max %.2f ms; rename median %.2f "
      "ms, max %.2f ms; whole store max %.2f ms\n",
      entries, static_cast<long long>(size.QuadPart), Median(files.times.flush), Max(files.times.flush),
      Median(files.times.rename), Max(files.times.rename), Max(times));
  session.DeleteReportArchive();
  ::DeleteFileA(source.c_str());
  ::RemoveDirectoryA(folder.c_str());
  if (!ok || times.empty()) return 0;
  return Median(times);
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

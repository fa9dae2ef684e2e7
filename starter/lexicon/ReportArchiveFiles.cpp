/*
 * Carries out the report archive's file operations with Win32 calls and times the slow ones. The
 * writer from Create and Rename both add their milliseconds to the shared Times, which the request
 * timer reads and resets. DosStampNow packs the local time into the zip date and time words.
 */
#include "ReportArchiveFiles.h"

#include <windows.h>

#include <chrono>

#include "Files.h"
#include "Handles.h"

namespace qrvl::starter {

namespace {

// The player holds the archive open only while it reads it, which takes a
// moment: five tries over about half a second see it through, and a player
// that holds on longer costs the change, not the starter's responsiveness.
constexpr int kRenameAttempts = 5;
constexpr DWORD kRenamePauseMs = 100;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Holds a reference to its WindowsReportFiles' Times, so it must not outlive that object.
class FileWriter : public lexicon::ReportFileWriter {
 public:
  FileWriter(win::UniqueFile file, ArchiveFileTimes& times) : file_(std::move(file)), times_(times) {}
  bool Write(std::span<const uint8_t> bytes) override {
    size_t written = 0;
    return win::WriteAllBytes(file_.Get(), bytes, written);
  }
  bool Flush() override {
    const Clock::time_point t0 = Clock::now();
    const bool flushed = ::FlushFileBuffers(file_.Get()) != 0;
    times_.FlushMs += MsSince(t0);
    return flushed;
  }
  // Detach hands the handle to CloseHandle, so UniqueFile does not close it a second time.
  bool Close() override { return ::CloseHandle(file_.Detach()) != 0; }

 private:
  win::UniqueFile file_;
  ArchiveFileTimes& times_;
};

}  // namespace

bool WindowsReportFiles::Exists(const std::string& path) { return win::FileExists(path); }

bool WindowsReportFiles::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  return win::TryReadFileBytes(path, bytes);
}

std::unique_ptr<lexicon::ReportFileWriter> WindowsReportFiles::Create(const std::string& path) {
  // Share mode 0 keeps other openers out while the archive is written, and CREATE_ALWAYS truncates
  // any earlier file.
  win::UniqueFile file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<FileWriter>(std::move(file), Times);
}

bool WindowsReportFiles::Rename(const std::string& from, const std::string& to) {
  const Clock::time_point t0 = Clock::now();
  bool renamed = false;
  for (int attempt = 1;; ++attempt) {
    renamed = ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // The pause comes only between tries: at most four pauses, about 400 ms, before giving up.
    if (renamed || attempt == kRenameAttempts) break;
    ::Sleep(kRenamePauseMs);
  }
  // The pauses count too, and the time is added whether or not the rename went through.
  Times.RenameMs += MsSince(t0);
  return renamed;
}

bool WindowsReportFiles::Delete(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

lexicon::DosStamp DosStampNow() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  lexicon::DosStamp stamp;
  if (t.wYear < 1980 || t.wYear > 2107) return stamp;  // outside what the format can hold
  // Two-second resolution: 14:35:27 gives (14<<11)|(35<<5)|13 = 29805.
  stamp.Time = static_cast<uint16_t>((t.wHour << 11) | (t.wMinute << 5) | (t.wSecond / 2));
  // The year is kept as an offset from 1980 in seven bits, which is why only 1980 to 2107 fit.
  stamp.Date = static_cast<uint16_t>(((t.wYear - 1980) << 9) | (t.wMonth << 5) | t.wDay);
  return stamp;
}

}  // namespace qrvl::starter

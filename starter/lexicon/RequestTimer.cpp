/*
 * Writes one timing line per served request to the optional log. A RequestTimer makes itself the
 * current one on construction and restores the outer one when destroyed, so nested requests form a
 * stack. ReplyStarts freezes the work time and the archive's file times. The destructor then adds
 * the reply time, adds its total to the outer request's nested time and writes the line.
 */
#include "RequestTimer.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "Files.h"

namespace qrvl::starter {
namespace {

using Clock = RequestTimingLog::Clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

std::unique_ptr<RequestTimingLog> RequestTimingLog::FromEnvironment() {
  char path[MAX_PATH * 2] = {};
  const DWORD n = ::GetEnvironmentVariableA("QRVL_REQUEST_TIMING", path, sizeof path);
  // Zero means unset or empty; a value at least the buffer size is the length needed, so the path
  // did not fit.
  if (n == 0 || n >= sizeof path) return nullptr;
  // OPEN_ALWAYS with append access adds each run's lines to the end, and FILE_SHARE_READ lets the
  // benchmark read the file meanwhile.
  win::UniqueFile file(
      ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<RequestTimingLog>(std::move(file));
}

void RequestTimingLog::Write(const lexicon::RequestTiming& timing) {
  const std::string line = lexicon::FormatRequestTiming(timing) + "\r\n";
  size_t written = 0;
  // A line that cannot be written is a gap in the figures, not a fault of the service.
  static_cast<void>(
      win::WriteAllBytes(file_.Get(), std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()), written));
}

double RequestTimingLog::MsSinceStart(Clock::time_point t) const { return MsBetween(start_, t); }

RequestTimer::RequestTimer(RequestTimingLog* log, RequestTimer*& current, ArchiveFileTimes& files,
                           std::string_view request)
    : log_(log), current_(current), outer_(current), files_(files) {
  if (!log_) return;
  arrived_ = Clock::now();
  record_.Kind = lexicon::RequestKind(request);
  record_.AtMs = log_->MsSinceStart(arrived_);
  // The outermost request gets depth 1, one served during its reply 2.
  record_.Depth = outer_ ? outer_->record_.Depth + 1 : 1;
  // A nested request resets these too, but only while the outer reply is being sent, after the
  // outer one has copied its figures.
  files_.Reset();
  current_ = this;
}

void RequestTimer::ReplyStarts() {
  // Only the first call counts.
  if (!log_ || replied_) return;
  replied_ = true;
  replyStarted_ = Clock::now();
  record_.ServiceMs = MsBetween(arrived_, replyStarted_);
  record_.FlushMs = files_.FlushMs;
  record_.RenameMs = files_.RenameMs;
}

RequestTimer::~RequestTimer() {
  if (!log_) return;
  const Clock::time_point done = Clock::now();
  if (!replied_) ReplyStarts();  // no reply: all of it was the work
  record_.ReplyMs = MsBetween(replyStarted_, done);
  record_.TotalMs = MsBetween(arrived_, done);
  // The outer request's nested time grows by this one's whole time, once this inner timer has
  // ended.
  if (outer_) outer_->record_.NestedMs += record_.TotalMs;
  // Restored before the write, so the current request is right even when writing throws.
  current_ = outer_;
  try {
    log_->Write(record_);
  } catch (...) {  // NOLINT(bugprone-empty-catch): a lost line is a gap in the figures, nothing more
  }
}

}  // namespace qrvl::starter

// Timing of the requests the lexicon window serves, written only when the
// environment variable QRVL_REQUEST_TIMING names a file: the load benchmark
// reads it to tell where a slow reply's time went (the work, the archive's
// flush, or other players' requests served while the reply was delivered).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "Handles.h"
#include "lexicon/RequestTiming.h"

namespace qrvl::starter {

// What the report archive's file operations took since the last Reset.
struct ArchiveFileTimes {
  double FlushMs = 0;
  double RenameMs = 0;
  void Reset() { *this = {}; }
};

class RequestTimingLog {
 public:
  using Clock = std::chrono::steady_clock;
  // Null when the variable is not set or its file cannot be opened.
  static std::unique_ptr<RequestTimingLog> FromEnvironment();
  explicit RequestTimingLog(win::UniqueFile file) : file_(std::move(file)), start_(Clock::now()) {}

  void Write(const lexicon::RequestTiming& timing);
  double MsSinceStart(Clock::time_point t) const;

 private:
  win::UniqueFile file_;
  Clock::time_point start_;
};

// One request's time, from its arrival until the sender gets its answer. The
// requests served while its reply is delivered nest inside it; each keeps its
// own record and adds its time to the one it nests in. Does nothing without a log.
class RequestTimer {
 public:
  RequestTimer(RequestTimingLog* log, RequestTimer*& current, ArchiveFileTimes& files, std::string_view request);
  ~RequestTimer();  // writes the record
  RequestTimer(const RequestTimer&) = delete;
  RequestTimer& operator=(const RequestTimer&) = delete;

  // The reply is about to be sent: the work is done.
  void ReplyStarts();

 private:
  RequestTimingLog* log_;
  RequestTimer*& current_;
  RequestTimer* outer_;
  ArchiveFileTimes& files_;
  RequestTimingLog::Clock::time_point arrived_;
  RequestTimingLog::Clock::time_point replyStarted_;
  bool replied_ = false;
  lexicon::RequestTiming record_;
};

}  // namespace qrvl::starter

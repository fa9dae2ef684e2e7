// Where the lexicon window's time goes, request by request: a line per
// request that the starter writes when asked to (for the load benchmark) and
// the benchmark reads back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrvl::lexicon {

// The request's kind as the starter reads it: the second field, in capitals;
// "?" when there is none.
std::string RequestKind(std::string_view request);

struct RequestTiming {
  std::string Kind;
  double AtMs = 0;       // when it came, from the first request timed
  int Depth = 1;         // 1, or more when it came while a reply was being delivered
  double ServiceMs = 0;  // from its arrival until its reply went out: the work
  double FlushMs = 0;    // of that, flushing the report archive to the disk
  double RenameMs = 0;   // and putting the new archive in place
  double ReplyMs = 0;    // delivering the reply, with the requests nested in it
  double NestedMs = 0;   // of that, the requests that came while it was delivered
  double TotalMs = 0;    // from arrival until the sender got its answer back
};

// "p50 A ms, p99 B ms, max C ms" of reply times (nearest-rank percentiles,
// one decimal); zeros when there are none.
std::string LatencyFigures(std::vector<double> ms);

// One line, without its end: "timing" and name=value pairs, tab-separated.
std::string FormatRequestTiming(const RequestTiming& timing);
// False when the line is not one that FormatRequestTiming writes.
[[nodiscard]] bool ParseRequestTiming(std::string_view line, RequestTiming& timing);

}  // namespace qrvl::lexicon

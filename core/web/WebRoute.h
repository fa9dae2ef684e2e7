// The loopback server's addresses: which handler a request goes to, and how
// a page's request text is carried to the lexicon service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qrvl::web {

inline constexpr std::string_view kSignInPath = "/auth";
inline constexpr std::string_view kRequestPath = "/api/request";
inline constexpr std::string_view kStorePath = "/api/store";
inline constexpr std::string_view kContinuePath = "/api/continue";
inline constexpr std::string_view kReportPath = "/api/report";
inline constexpr std::string_view kReportEntryPath = "/api/report/entry";
inline constexpr std::string_view kEventsPath = "/api/events";
inline constexpr std::string_view kMediaPrefix = "/media/";

enum class Route {
  SignIn,       // GET /auth?token=HEX&next=PATH
  Request,      // POST /api/request
  Store,        // POST /api/store?base=NAME
  Continue,     // POST /api/continue
  Report,       // GET /api/report
  ReportEntry,  // GET /api/report/entry?name=NAME
  Events,       // GET /api/events
  Media,        // GET, HEAD /media/NAME
  File,         // GET, HEAD any other address: a course file
  NotFound,     // another /api/ address: 404
  BadMethod,    // a method the address does not take: 405
};

// `method` as received ("GET"), `path` the raw path without the query.
Route RouteRequest(std::string_view method, std::string_view path);
bool IsChangingMethod(std::string_view method);

// What a page's request text becomes. The page names no window, so its
// NotifyHandle is set to 0; the service's reply or no reply follows.
enum class PlanKind {
  NoReply,        // the classic path ignores it (too short, malformed): 204
  Reply,          // answered here with Reply, the service is not asked
  Forward,        // Text goes to the service
  ReportAddress,  // "V": the report's address while a report is open, else "*"
};

struct RequestPlan {
  PlanKind Kind = PlanKind::NoReply;
  std::string Text;      // Forward: the request for the service
  std::string Reply;     // Reply: the answer
  char RequestKind = 0;  // the kind, upper-cased ('T', 'M', '3', ...)
};

// `mediaPath` maps a media address ("/media/NAME") to the file it stands for,
// empty when it stands for none; "3" gets that file instead of the address.
// "I" gets kWebClientWindow as its client window (the page counts as the
// player's window). "S" and "C" carry paths that cannot travel: "*" (their bytes go to
// /api/store and /api/continue instead).
using MediaLookup = std::function<std::string(std::string_view address)>;
RequestPlan PlanRequest(std::string_view text, const MediaLookup& mediaPath);

// The client window "I" and "C" are given for the page: a number far below
// the handles Windows gives windows. The starter takes it to mean "the web
// page", which counts as open while it is in touch (WebLiveness).
inline constexpr int32_t kWebClientWindow = 1;
inline constexpr std::string_view kWebClientWindowText = "1";

// "3" with an address that names no media of this run: a file name that no
// Windows file can have, so the service answers as for a missing file.
inline constexpr std::string_view kNoSuchFile = "|";

}  // namespace qrvl::web

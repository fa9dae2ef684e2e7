// The loopback server's addresses: which handler a request goes to. What a
// page's request text means is the lexicon service's (RequestOrigin::Web).
#pragma once

#include <string>
#include <string_view>

#include "web/WebGate.h"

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
// Which checks of the gate an address needs: everything under /api/ is the
// learner's data, whatever the method or whether such an address exists.
Access AccessOf(Route route, std::string_view path);

}  // namespace qrvl::web

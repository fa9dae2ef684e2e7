/*
 * Maps a request's method and raw path to a Route, and a Route to the gate checks it needs. The
 * fixed API addresses are matched exactly first, each taking one method. Any other /api address is
 * NotFound, and everything else is a media or course file, served only for GET and HEAD.
 */
#include "web/WebRoute.h"

namespace qrvl::web {

namespace {

// When `s` is shorter than `prefix`, substr returns all of `s`, which cannot equal the longer
// prefix.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Route Expect(std::string_view method, std::string_view wanted, Route route) {
  return method == wanted ? route : Route::BadMethod;
}

}  // namespace

// Everything except GET and HEAD counts as changing, OPTIONS and unknown methods included.
bool IsChangingMethod(std::string_view method) { return method != "GET" && method != "HEAD"; }

Access AccessOf(Route route, std::string_view path) {
  if (route == Route::SignIn) return Access::SignIn;
  if (route == Route::File || route == Route::Media) return Access::Open;
  // A wrong method outside /api stays Open, so a 405 on a course file needs no proof, while the
  // same on an API address is Private. For example, PUT /Web/x.html gives Open and POST
  // /api/report gives Private.
  if (route == Route::BadMethod && !StartsWith(path, "/api/") && path != "/api") return Access::Open;
  return Access::Private;
}

Route RouteRequest(std::string_view method, std::string_view path) {
  if (path == kSignInPath) return Expect(method, "GET", Route::SignIn);
  if (path == kRequestPath) return Expect(method, "POST", Route::Request);
  if (path == kStorePath) return Expect(method, "POST", Route::Store);
  if (path == kContinuePath) return Expect(method, "POST", Route::Continue);
  if (path == kReportPath) return Expect(method, "GET", Route::Report);
  if (path == kReportEntryPath) return Expect(method, "GET", Route::ReportEntry);
  if (path == kEventsPath) return Expect(method, "GET", Route::Events);
  // This runs after the exact matches, so "/api/report/entry" is already routed by then, while
  // "/apix" is no API address and falls through to File.
  if (StartsWith(path, "/api/") || path == "/api") return Route::NotFound;
  const Route content = StartsWith(path, kMediaPrefix) ? Route::Media : Route::File;
  return method == "GET" || method == "HEAD" ? content : Route::BadMethod;
}

}  // namespace qrvl::web

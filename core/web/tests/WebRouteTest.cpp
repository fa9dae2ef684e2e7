/*
 * Tests RouteRequest, which maps a method and path to a Route, and AccessOf, which maps that route
 * and path to the access level the gate applies.
 */
#include <gtest/gtest.h>

#include "web/WebRoute.h"

using namespace qrvl::web;

TEST(WebRoute, AddressesAndMethods) {
  struct Case {
    const char* method;
    const char* path;
    Route route;
    Access access;
  };
  const Case cases[] = {
      {"GET", "/auth", Route::SignIn, Access::SignIn},
      {"POST", "/auth", Route::BadMethod, Access::Open},
      {"POST", "/api/request", Route::Request, Access::Private},
      {"GET", "/api/request", Route::BadMethod, Access::Private},
      {"POST", "/api/store", Route::Store, Access::Private},
      {"POST", "/api/continue", Route::Continue, Access::Private},
      {"GET", "/api/report", Route::Report, Access::Private},
      {"HEAD", "/api/report", Route::BadMethod, Access::Private},
      {"GET", "/api/report/entry", Route::ReportEntry, Access::Private},
      {"GET", "/api/events", Route::Events, Access::Private},
      {"GET", "/api/other", Route::NotFound, Access::Private},
      {"GET", "/api", Route::NotFound, Access::Private},
      {"POST", "/api/", Route::NotFound, Access::Private},
      {"GET", "/apis.html", Route::File, Access::Open},
      {"GET", "/media/~tempo1.wav", Route::Media, Access::Open},
      {"HEAD", "/media/~tempo1.wav", Route::Media, Access::Open},
      {"DELETE", "/media/~tempo1.wav", Route::BadMethod, Access::Open},
      {"GET", "/Web/practice.html", Route::File, Access::Open},
      {"HEAD", "/Web/practice.html", Route::File, Access::Open},
      {"PUT", "/Web/practice.html", Route::BadMethod, Access::Open},
      {"OPTIONS", "/api/request", Route::BadMethod, Access::Private},
      {"get", "/Web/practice.html", Route::BadMethod, Access::Open},
  };
  for (const Case& c : cases) {
    const Route route = RouteRequest(c.method, c.path);
    EXPECT_EQ(route, c.route) << c.method << " " << c.path;
    EXPECT_EQ(AccessOf(route, c.path), c.access) << c.method << " " << c.path;
  }
}

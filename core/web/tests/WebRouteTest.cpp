#include <gtest/gtest.h>

#include "web/WebRoute.h"

using namespace qrvl::web;

TEST(WebRoute, AddressesAndMethods) {
  struct Case {
    const char* method;
    const char* path;
    Route route;
  };
  const Case cases[] = {
      {"GET", "/auth", Route::SignIn},
      {"POST", "/auth", Route::BadMethod},
      {"POST", "/api/request", Route::Request},
      {"GET", "/api/request", Route::BadMethod},
      {"POST", "/api/store", Route::Store},
      {"POST", "/api/continue", Route::Continue},
      {"GET", "/api/report", Route::Report},
      {"HEAD", "/api/report", Route::BadMethod},
      {"GET", "/api/report/entry", Route::ReportEntry},
      {"GET", "/api/events", Route::Events},
      {"GET", "/api/other", Route::NotFound},
      {"GET", "/api", Route::NotFound},
      {"GET", "/media/~tempo1.wav", Route::Media},
      {"HEAD", "/media/~tempo1.wav", Route::Media},
      {"DELETE", "/media/~tempo1.wav", Route::BadMethod},
      {"GET", "/Web/practice.html", Route::File},
      {"HEAD", "/Web/practice.html", Route::File},
      {"PUT", "/Web/practice.html", Route::BadMethod},
      {"OPTIONS", "/api/request", Route::BadMethod},
      {"get", "/Web/practice.html", Route::BadMethod},
  };
  for (const Case& c : cases) EXPECT_EQ(RouteRequest(c.method, c.path), c.route) << c.method << " " << c.path;
}

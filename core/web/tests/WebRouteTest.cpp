#include <gtest/gtest.h>

#include <map>

#include "web/MediaRegistry.h"
#include "web/WebLiveness.h"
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

TEST(WebRoute, PlansEachKindAsTheClassicPathAnswersIt) {
  std::map<std::string, std::string> media{{"/media/~tempo3.wav", "C:\\T\\Quorvel\\~tempo3.wav"}};
  auto lookup = [&](std::string_view address) {
    const auto it = media.find(std::string(address));
    return it == media.end() ? std::string() : it->second;
  };
  struct Case {
    const char* text;
    PlanKind kind;
    const char* result;  // Forward: the text; Reply: the reply
  };
  const Case cases[] = {
      {"123\tT\tcat\tword", PlanKind::Forward, "0\tT\tcat\tword"},
      {"0\tt\tcat\tword", PlanKind::Forward, "0\tT\tcat\tword"},
      {"7\tM\tcat\tword", PlanKind::Forward, "0\tM\tcat\tword"},
      {"7\tR\ta\tb", PlanKind::Forward, "0\tR\ta\tb"},
      {"7\t-\ta\tb", PlanKind::Forward, "0\t-\ta\tb"},
      {"7\tL\ta\tb", PlanKind::Forward, "0\tL\ta\tb"},
      {"7\tI\tk1\tk2\t4242", PlanKind::Forward, "0\tI\tk1\tk2\t1"},
      {"7\tI\tk1\tk2", PlanKind::Forward, "0\tI\tk1\tk2\t1"},
      {"7\t3\tSTART\t/media/~tempo3.wav\tDO_DELETE", PlanKind::Forward,
       "0\t3\tSTART\tC:\\T\\Quorvel\\~tempo3.wav\tDO_DELETE"},
      {"7\t3\tSTART\tC:\\Windows\\win.ini\tDO_DELETE", PlanKind::Forward, "0\t3\tSTART\t|\tDO_DELETE"},
      {"7\t3\tSTOP\tx", PlanKind::Forward, "0\t3\tSTOP\t|"},
      {"7\tS\tbase\tC:\\file", PlanKind::Reply, "*"},
      {"7\tC\tC:\\saved\t99", PlanKind::Reply, "*"},
      {"7\tV\tx\ty", PlanKind::ReportAddress, ""},
      {"7\tQ\tx\ty", PlanKind::Forward, "0\tQ\tx\ty"},
      {"", PlanKind::NoReply, ""},
      {"1\tT\t", PlanKind::NoReply, ""},
      {"-1\tT\ta\tb", PlanKind::NoReply, ""},
      {"x\tT\ta\tb", PlanKind::NoReply, ""},
      {"1\tTT\ta\tb", PlanKind::Forward, "0\tTT\ta\tb"},
  };
  for (const Case& c : cases) {
    const RequestPlan plan = PlanRequest(c.text, lookup);
    EXPECT_EQ(plan.Kind, c.kind) << c.text;
    if (c.kind == PlanKind::Forward) {
      EXPECT_EQ(plan.Text, c.result) << c.text;
    } else if (c.kind == PlanKind::Reply) {
      EXPECT_EQ(plan.Reply, c.result) << c.text;
    }
  }
}

TEST(MediaRegistry, ServesOnlyWhatWasIssuedAndStaysBounded) {
  MediaRegistry registry;
  const std::string address = registry.Add("C:\\Temp\\Quorvel\\~tempo0.wav");
  EXPECT_EQ(address, "/media/~tempo0.wav");
  EXPECT_EQ(registry.PathOf(address), "C:\\Temp\\Quorvel\\~tempo0.wav");
  EXPECT_EQ(registry.PathOf("/media/%7Etempo0.wav"), "C:\\Temp\\Quorvel\\~tempo0.wav");
  EXPECT_EQ(registry.AddressOf("C:\\Temp\\Quorvel\\~tempo0.wav"), address);
  EXPECT_EQ(registry.PathOf("/media/~tempo1.wav"), "");
  EXPECT_EQ(registry.PathOf("/media/..%5c~tempo0.wav"), "");
  EXPECT_EQ(registry.PathOf("/media/%zz"), "");
  EXPECT_EQ(registry.Add("C:\\Temp\\"), "");
  EXPECT_EQ(registry.Add("C:/T/a b#.wav"), "/media/a%20b%23.wav");
  EXPECT_EQ(registry.PathOf("/media/a%20b%23.wav"), "C:/T/a b#.wav");
  for (size_t i = 0; i < MediaRegistry::kMaxMedia; ++i) (void)registry.Add("C:\\T\\m" + std::to_string(i));
  EXPECT_EQ(registry.PathOf(address), "");  // the oldest went
  EXPECT_EQ(registry.PathOf("/media/m4095"), "C:\\T\\m4095");
}

TEST(WebLiveness, OpenWhileInTouchOrHoldingTheStream) {
  WebLiveness live;
  EXPECT_FALSE(live.IsAlive(0));
  live.RequestSeen(1000);
  EXPECT_TRUE(live.IsAlive(11000));
  EXPECT_FALSE(live.IsAlive(11001));
  live.StreamOpened(20000);
  EXPECT_TRUE(live.IsAlive(500000));
  live.StreamOpened(20000);
  live.StreamClosed(600000);
  EXPECT_TRUE(live.IsAlive(900000));  // one stream still open
  live.StreamClosed(900000);
  EXPECT_TRUE(live.IsAlive(910000));
  EXPECT_FALSE(live.IsAlive(910001));
  live.StreamClosed(1000000);  // more closes than opens change nothing
  live.StreamOpened(1000000);
  live.StreamClosed(1000000);
  EXPECT_FALSE(live.IsAlive(1010001));
}

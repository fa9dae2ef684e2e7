#include <gtest/gtest.h>

#include <array>

#include "web/WebGate.h"

using namespace qrvl::web;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";
constexpr uint16_t kPort = 49152;

GateInput Good() {
  GateInput in;
  in.Host = "127.0.0.1:49152";
  in.Cookie = "qrvl_session=0123456789abcdef0123456789abcdef";
  return in;
}

}  // namespace

TEST(WebGate, TokenIsLowercaseHexOfSixteenBytes) {
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 17 + 0xA0);
  const std::string token = TokenFromBytes(bytes);
  EXPECT_EQ(token, "a0b1c2d3e4f5061728394a5b6c7d8e9f");
  EXPECT_TRUE(IsWellFormedToken(token));
  EXPECT_FALSE(IsWellFormedToken("A0B1C2D3E4F5061728394A5B6C7D8E9F"));
  EXPECT_FALSE(IsWellFormedToken(token.substr(1)));
  EXPECT_FALSE(IsWellFormedToken(token + "0"));
}

TEST(WebGate, RefusesInOrderHostThenSessionThenOrigin) {
  struct Case {
    const char* what;
    void (*change)(GateInput&);
    GateVerdict verdict;
  };
  const Case cases[] = {
      {"good GET", [](GateInput&) {}, GateVerdict::Pass},
      {"other host name", [](GateInput& in) { in.Host = "localhost:49152"; }, GateVerdict::WrongHost},
      {"rebinding name", [](GateInput& in) { in.Host = "evil.example:49152"; }, GateVerdict::WrongHost},
      {"other port", [](GateInput& in) { in.Host = "127.0.0.1:49153"; }, GateVerdict::WrongHost},
      {"no port", [](GateInput& in) { in.Host = "127.0.0.1"; }, GateVerdict::WrongHost},
      {"no host", [](GateInput& in) { in.Host = ""; }, GateVerdict::WrongHost},
      {"host with blank", [](GateInput& in) { in.Host = "127.0.0.1:49152 "; }, GateVerdict::WrongHost},
      {"wrong host beats no cookie",
       [](GateInput& in) {
         in.Host = "x";
         in.Cookie = "";
       },
       GateVerdict::WrongHost},
      {"no cookie", [](GateInput& in) { in.Cookie = ""; }, GateVerdict::NoSession},
      {"other cookie only", [](GateInput& in) { in.Cookie = "a=b"; }, GateVerdict::NoSession},
      {"wrong token", [](GateInput& in) { in.Cookie = "qrvl_session=0123456789abcdef0123456789abcdee"; },
       GateVerdict::NoSession},
      {"token prefix", [](GateInput& in) { in.Cookie = "qrvl_session=0123456789abcdef"; }, GateVerdict::NoSession},
      {"empty token", [](GateInput& in) { in.Cookie = "qrvl_session="; }, GateVerdict::NoSession},
      {"cookie among others",
       [](GateInput& in) { in.Cookie = "a=1;  qrvl_session=0123456789abcdef0123456789abcdef ; b=2"; },
       GateVerdict::Pass},
      {"sign-in needs no cookie",
       [](GateInput& in) {
         in.Cookie = "";
         in.IsSignIn = true;
       },
       GateVerdict::Pass},
      {"POST same origin",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasOrigin = true;
         in.Origin = "http://127.0.0.1:49152";
       },
       GateVerdict::Pass},
      {"POST foreign origin",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasOrigin = true;
         in.Origin = "http://evil.example";
       },
       GateVerdict::ForeignOrigin},
      {"POST null origin",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasOrigin = true;
         in.Origin = "null";
       },
       GateVerdict::ForeignOrigin},
      {"POST empty origin header",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasOrigin = true;
       },
       GateVerdict::ForeignOrigin},
      {"POST origin of other port",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasOrigin = true;
         in.Origin = "http://127.0.0.1:49153";
       },
       GateVerdict::ForeignOrigin},
      {"POST no origin, cross-site fetch",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasSecFetchSite = true;
         in.SecFetchSite = "cross-site";
       },
       GateVerdict::ForeignOrigin},
      {"POST no origin, same-origin fetch",
       [](GateInput& in) {
         in.ChangesSomething = true;
         in.HasSecFetchSite = true;
         in.SecFetchSite = "same-origin";
       },
       GateVerdict::Pass},
      {"POST neither header (a tool, not a browser)", [](GateInput& in) { in.ChangesSomething = true; },
       GateVerdict::Pass},
      {"GET with foreign origin",
       [](GateInput& in) {
         in.HasOrigin = true;
         in.Origin = "http://evil.example";
       },
       GateVerdict::Pass},
  };
  for (const Case& c : cases) {
    GateInput in = Good();
    c.change(in);
    EXPECT_EQ(CheckGate(in, kPort, kToken), c.verdict) << c.what;
  }
}

TEST(WebGate, NextPathStaysOnThisServer) {
  for (const char* ok : {"/", "/Web/practice.html", "/Web/p.html?x=1&y=%20"}) EXPECT_TRUE(IsSafeNextPath(ok)) << ok;
  for (const char* bad : {"", "Web/p.html", "//evil.example/", "http://evil.example/", "/\\evil", "/a\"b", "/a<b",
                          "/a'b", "/a b", "/javascript:x", "/a\nb"}) {
    EXPECT_FALSE(IsSafeNextPath(bad)) << bad;
  }
}

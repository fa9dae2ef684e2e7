/*
 * Tests the request gate and the helpers beside it: token formatting, the order in which CheckGate
 * refuses a request, and which redirect targets count as local. Each gate case starts from Good(),
 * changes one thing through its lambda, and expects one verdict. A case's name therefore describes
 * only its difference from that passing baseline.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "web/WebGate.h"

using namespace qrvl::web;

namespace {

// Thirty-two lowercase hex characters, the form IsWellFormedToken accepts. It serves as both the
// secret and the proof in the baseline.
const std::string kToken = "0123456789abcdef0123456789abcdef";
// The baseline Host and the same-origin Origin both carry this port, so changing either one alone
// makes the request foreign.
constexpr uint16_t kPort = 49152;

// Passing baseline: exact host and port, one proof equal to the secret, no Origin, no
// Sec-Fetch-Site, and nothing changed. Kind stays at its default, which the "no proof" case shows
// still needs a proof.
GateInput Good() {
  GateInput in;
  in.Host = "127.0.0.1:49152";
  in.SessionProof = kToken;
  in.SessionProofCount = 1;
  return in;
}

}  // namespace

TEST(WebGate, TokenIsLowercaseHexOfSixteenBytes) {
  std::array<uint8_t, 16> bytes{};
  // Each byte is i*17+0xA0 kept to eight bits. i=0 gives a0 and i=1 gives b1, while i=6 gives
  // 0x106, which wraps to 06, so the expected text also checks that a leading zero is written.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 17 + 0xA0);
  const std::string token = TokenFromBytes(bytes);
  EXPECT_EQ(token, "a0b1c2d3e4f5061728394a5b6c7d8e9f");
  EXPECT_TRUE(IsWellFormedToken(token));
  // Capitals, 31 characters and 33 characters are all refused here; the accepted token is exactly
  // 32 lowercase hex digits.
  EXPECT_FALSE(IsWellFormedToken("A0B1C2D3E4F5061728394A5B6C7D8E9F"));
  EXPECT_FALSE(IsWellFormedToken(token.substr(1)));
  EXPECT_FALSE(IsWellFormedToken(token + "0"));
}

TEST(WebGate, RefusesInOrderHostThenOriginThenSession) {
  struct Case {
    const char* what;
    std::function<void(GateInput&)> change;
    GateVerdict verdict;
  };
  // A same-origin change: the Origin names this exact host and port, which a state-changing
  // request needs.
  const auto post = [](GateInput& in) {
    in.ChangesSomething = true;
    in.HasOrigin = true;
    in.Origin = "http://127.0.0.1:49152";
  };
  // Sets an Origin without marking a change. For a plain GET any foreign value refuses, except on
  // an open course file.
  const auto foreign = [](GateInput& in, std::string_view origin) {
    in.HasOrigin = true;
    in.Origin = origin;
  };
  // Sets Sec-Fetch-Site. In these cases a GET passes only with same-origin or none, and a change
  // passes only with same-origin.
  const auto site = [](GateInput& in, std::string_view value) {
    in.HasSecFetchSite = true;
    in.SecFetchSite = value;
  };
  const Case cases[] = {
      {"good GET", [](GateInput&) {}, GateVerdict::Pass},
      {"other host name", [](GateInput& in) { in.Host = "localhost:49152"; }, GateVerdict::WrongHost},
      {"rebinding name", [](GateInput& in) { in.Host = "evil.example:49152"; }, GateVerdict::WrongHost},
      {"other port", [](GateInput& in) { in.Host = "127.0.0.1:49153"; }, GateVerdict::WrongHost},
      {"no port", [](GateInput& in) { in.Host = "127.0.0.1"; }, GateVerdict::WrongHost},
      {"no host", [](GateInput& in) { in.Host = ""; }, GateVerdict::WrongHost},
      {"host with blank", [](GateInput& in) { in.Host = "127.0.0.1:49152 "; }, GateVerdict::WrongHost},
      {"wrong host beats no proof",
       [](GateInput& in) {
         // Two faults at once: the host check comes first, so the verdict is WrongHost rather than
         // NoSession.
         in.Host = "x";
         in.SessionProofCount = 0;
       },
       GateVerdict::WrongHost},
      {"no proof", [](GateInput& in) { in.SessionProofCount = 0; }, GateVerdict::NoSession},
      {"proof sent twice", [](GateInput& in) { in.SessionProofCount = 2; }, GateVerdict::NoSession},
      {"wrong secret", [](GateInput& in) { in.SessionProof = "0123456789abcdef0123456789abcdee"; },
       GateVerdict::NoSession},
      {"secret prefix", [](GateInput& in) { in.SessionProof = "0123456789abcdef"; }, GateVerdict::NoSession},
      {"secret in capitals", [](GateInput& in) { in.SessionProof = "0123456789ABCDEF0123456789ABCDEF"; },
       GateVerdict::NoSession},
      {"empty proof", [](GateInput& in) { in.SessionProof = ""; }, GateVerdict::NoSession},
      {"course file needs no proof",
       [](GateInput& in) {
         // Open paths skip the proof check, but, as the next cases show, not the host check.
         in.SessionProofCount = 0;
         in.Kind = Access::Open;
       },
       GateVerdict::Pass},
      {"course file with a foreign origin (an image on another page)",
       [foreign](GateInput& in) {
         // A foreign Origin does not stop reading an open file, so a page on another local port
         // may embed course media.
         in.SessionProofCount = 0;
         in.Kind = Access::Open;
         foreign(in, "http://127.0.0.1:8000");
       },
       GateVerdict::Pass},
      {"course file with another host",
       [](GateInput& in) {
         in.Kind = Access::Open;
         in.Host = "evil.example:49152";
       },
       GateVerdict::WrongHost},
      {"sign-in needs no proof",
       [](GateInput& in) {
         // SignIn skips the proof check just as Open does.
         in.SessionProofCount = 0;
         in.Kind = Access::SignIn;
       },
       GateVerdict::Pass},
      {"POST same origin", [post](GateInput& in) { post(in); }, GateVerdict::Pass},
      {"POST foreign origin",
       [post, foreign](GateInput& in) {
         post(in);
         foreign(in, "http://evil.example");
       },
       GateVerdict::ForeignOrigin},
      {"POST null origin",
       [post, foreign](GateInput& in) {
         post(in);
         // The literal origin null is not this server's origin and is refused like any other.
         foreign(in, "null");
       },
       GateVerdict::ForeignOrigin},
      {"POST empty origin header",
       [post, foreign](GateInput& in) {
         post(in);
         // An Origin header that is present but empty counts as foreign, not absent; HasOrigin,
         // not the text, decides presence.
         foreign(in, "");
       },
       GateVerdict::ForeignOrigin},
      {"POST origin of other port",
       [post, foreign](GateInput& in) {
         post(in);
         // Same address but another port: the origin must match the port exactly.
         foreign(in, "http://127.0.0.1:49153");
       },
       GateVerdict::ForeignOrigin},
      {"POST foreign origin without proof is foreign first",
       [post, foreign](GateInput& in) {
         post(in);
         foreign(in, "http://evil.example");
         // Origin is judged before the session, so a foreign change without proof still reports
         // ForeignOrigin.
         in.SessionProofCount = 0;
       },
       GateVerdict::ForeignOrigin},
      {"POST no origin, cross-site fetch",
       [site](GateInput& in) {
         // With no Origin, Sec-Fetch-Site decides for a change; with neither header a change is
         // refused.
         in.ChangesSomething = true;
         site(in, "cross-site");
       },
       GateVerdict::ForeignOrigin},
      {"POST no origin, same-origin fetch",
       [site](GateInput& in) {
         in.ChangesSomething = true;
         site(in, "same-origin");
       },
       GateVerdict::Pass},
      {"POST no origin, user-typed (none)",
       [site](GateInput& in) {
         in.ChangesSomething = true;
         // The value none is enough for a GET but not for a change.
         site(in, "none");
       },
       GateVerdict::ForeignOrigin},
      {"POST neither header", [](GateInput& in) { in.ChangesSomething = true; }, GateVerdict::ForeignOrigin},
      {"PUT to a course file, neither header",
       [](GateInput& in) {
         in.ChangesSomething = true;
         // Open relaxes only reading: a change to an open path still needs same-origin evidence.
         in.Kind = Access::Open;
       },
       GateVerdict::ForeignOrigin},
      {"POST own origin but cross-site fetch",
       [post, site](GateInput& in) {
         post(in);
         // With both headers present, a matching Origin does not outweigh a cross-site fetch;
         // either header can refuse.
         site(in, "cross-site");
       },
       GateVerdict::ForeignOrigin},
      {"GET with foreign origin", [foreign](GateInput& in) { foreign(in, "http://evil.example"); },
       GateVerdict::ForeignOrigin},
      {"GET from another loopback port", [foreign](GateInput& in) { foreign(in, "http://127.0.0.1:8000"); },
       GateVerdict::ForeignOrigin},
      {"GET same-site fetch (another port)", [site](GateInput& in) { site(in, "same-site"); },
       GateVerdict::ForeignOrigin},
      {"GET cross-site fetch", [site](GateInput& in) { site(in, "cross-site"); }, GateVerdict::ForeignOrigin},
      {"GET same-origin fetch", [site](GateInput& in) { site(in, "same-origin"); }, GateVerdict::Pass},
      {"GET typed by the user", [site](GateInput& in) { site(in, "none"); }, GateVerdict::Pass},
      {"GET by a tool that names no origin", [](GateInput&) {}, GateVerdict::Pass},
  };
  // Every case starts from a fresh baseline, so no change carries into the next, and the case name
  // is printed on failure.
  for (const Case& c : cases) {
    GateInput in = Good();
    c.change(in);
    EXPECT_EQ(CheckGate(in, kPort, kToken), c.verdict) << c.what;
  }
}

TEST(WebGate, NoSecretAdmitsNoOne) {
  GateInput in = Good();
  // An empty proof against an empty secret is still NoSession; matching empty strings never
  // admits.
  in.SessionProof = "";
  EXPECT_EQ(CheckGate(in, kPort, ""), GateVerdict::NoSession);
}

TEST(WebGate, NextPathStaysOnThisServer) {
  // Accepted targets start with one slash and may carry a query with & and percent escapes.
  for (const char* ok : {"/", "/Web/practice.html", "/Web/p.html?x=1&y=%20"}) EXPECT_TRUE(IsSafeNextPath(ok)) << ok;
  // Refused: empty, relative, protocol-relative, absolute addresses, a backslash, quotes, an angle
  // bracket, a space, a newline, and a path holding a colon.
  for (const char* bad : {"", "Web/p.html", "//evil.example/", "http://evil.example/", "/\\evil", "/a\"b", "/a<b",
                          "/a'b", "/a b", "/javascript:x", "/a\nb"}) {
    EXPECT_FALSE(IsSafeNextPath(bad)) << bad;
  }
}

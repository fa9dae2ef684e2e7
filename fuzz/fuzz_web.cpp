// libFuzzer target: the loopback server's own part. The input is read as a
// request head ("METHOD TARGET" on the first line, "Name: value" lines after
// it); its pieces go through the routing, the percent-decoding, the
// course-file path checks, the gate, the Range header and the course marker,
// and each answer is checked for what it promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "text/PercentEncoding.h"
#include "web/ByteRange.h"
#include "web/ContentPath.h"
#include "web/WebGate.h"
#include "web/WebPlayerMarker.h"
#include "web/WebRoute.h"
#include "web/WebText.h"

using namespace qrvl::web;
using qrvl::fuzz::Check;

namespace {

// The seed request heads carry this same port in their Host lines and this same token, so inputs
// can reach the gate's pass branch.
constexpr uint16_t kPort = 50000;
const std::string kToken = "00112233445566778899aabbccddeeff";

std::string_view HeaderValue(std::string_view head, std::string_view name) {
  size_t pos = head.find('\n');
  while (pos != std::string_view::npos) {
    const std::string_view rest = head.substr(pos + 1);
    const std::string_view line = rest.substr(0, rest.find('\n'));
    if (line.size() > name.size() + 1 && line.substr(0, name.size()) == name && line[name.size()] == ':') {
      std::string_view v = line.substr(name.size() + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      return v;
    }
    // Searching from pos + 1 moves on to the next line break, so each header line is looked at
    // once.
    pos = head.find('\n', pos + 1);
  }
  return {};
}

// A path not judged a file must come with no segments. A file path's segments must each be a
// usable Windows name, and their length, with one separator each, must stay within
// kMaxContentPath.
void CheckPath(std::string_view rawPath) {
  const ContentPath p = ParseContentPath(rawPath);
  if (p.Verdict != PathVerdict::File) {
    Check(p.Segments.empty());
    return;
  }
  Check(!p.Segments.empty());
  size_t total = 0;
  for (const std::string& s : p.Segments) {
    Check(!s.empty() && s != "." && s != ".." && s.back() != '.' && s.back() != ' ');
    Check(s.find_first_of("\\/:%*?\"<>|") == std::string::npos);
    Check(!IsDeviceName(s));
    for (const char c : s) Check(static_cast<unsigned char>(c) >= 32 && c != 127);
    // The +1 counts a separator per segment: "Web" and "a.html" total 4 + 7 = 11.
    total += s.size() + 1;
  }
  Check(total <= kMaxContentPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The request line splits at the first space into method and target, and the target splits at
  // the first '?' into path and query. For example, "GET /a?x=1" gives GET, "/a" and "x=1"; a
  // missing space or '?' leaves an empty target or query.
  const std::string_view first = input.substr(0, input.find('\n'));
  const size_t space = first.find(' ');
  const std::string_view method = first.substr(0, space);
  const std::string_view target = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  const Route route = RouteRequest(method, path);
  CheckPath(path);

  std::string decoded;
  if (qrvl::text::PercentDecode(target, decoded)) {
    // %00 is refused; a raw zero byte (which civetweb's C strings never pass on) stays what it was.
    Check(decoded.find('\0') == std::string::npos || target.find('\0') != std::string_view::npos);
    std::string again;
    // Encoding again (keeping '/') and decoding must give back the same text; this is only tested
    // when no zero byte is present.
    if (decoded.find('\0') == std::string::npos) {
      Check(qrvl::text::PercentDecode(qrvl::text::PercentEncode(decoded, "/"), again) && again == decoded);
    }
  }
  std::string value;
  // A next value judged safe is a local absolute path that never begins with "//" and holds no
  // quote, angle bracket, backslash, space or colon.
  if (QueryValue(query, "next", value) && IsSafeNextPath(value)) {
    Check(value[0] == '/' && (value.size() == 1 || value[1] != '/'));
    Check(value.find_first_of("\"'<>\\ :") == std::string::npos);
  }

  // An empty or missing header counts as not sent, and at most one session proof is ever passed
  // on.
  GateInput gate;
  gate.Host = HeaderValue(input, "Host");
  gate.SessionProof = HeaderValue(input, kSessionHeader);
  gate.SessionProofCount = gate.SessionProof.empty() ? 0 : 1;
  gate.Origin = HeaderValue(input, "Origin");
  gate.HasOrigin = !gate.Origin.empty();
  gate.SecFetchSite = HeaderValue(input, "Sec-Fetch-Site");
  gate.HasSecFetchSite = !gate.SecFetchSite.empty();
  gate.ChangesSomething = IsChangingMethod(method);
  gate.Kind = AccessOf(route, path);
  if (CheckGate(gate, kPort, kToken) == GateVerdict::Pass) {
    Check(gate.Host == OwnHost(kPort));
    Check(gate.Kind != Access::Private || gate.SessionProof == kToken);
    Check(gate.Kind != Access::Private || gate.Origin.empty() || gate.Origin == OwnOrigin(kPort));
    Check(!gate.ChangesSomething || gate.Origin == OwnOrigin(kPort) || gate.SecFetchSite == "same-origin");
  }

  const std::string_view range = HeaderValue(input, "Range");
  // With a file size of zero, no partial range can satisfy the check.
  for (uint64_t fileSize : {uint64_t{0}, uint64_t{1}, uint64_t{1000}, uint64_t{104857600}}) {
    const ByteRange r = ParseByteRange(range, true, fileSize);
    if (r.Kind == RangeKind::Partial) Check(r.First <= r.Last && r.Last < fileSize);
  }

  std::vector<MarkerProblem> problems;
  // The whole input is read as a marker too, and a Practice value without a problem must pass the
  // path checks once a slash is put in front.
  const WebPlayerMarker marker = ParseWebPlayerMarker(input, problems);
  bool practiceProblem = false;
  for (const MarkerProblem& p : problems) practiceProblem = practiceProblem || p.Key == "Practice";
  if (!practiceProblem) CheckPath("/" + marker.Practice);
  return 0;
}

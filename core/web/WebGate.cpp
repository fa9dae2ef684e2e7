#include "web/WebGate.h"

#include "text/Hex.h"

namespace qrvl::web {

std::string TokenFromBytes(std::span<const uint8_t, kTokenBytes> bytes) {
  return text::HexBytes(std::span<const uint8_t>(bytes), text::HexCase::Lower);
}

bool IsWellFormedToken(std::string_view token) {
  if (token.size() != kTokenBytes * 2) return false;
  for (const char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool TokensEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string OwnHost(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

std::string OwnOrigin(uint16_t port) { return "http://" + OwnHost(port); }

namespace {

// A request of another site, or of a page on another port: refused before it
// reaches the learner's data, whatever it carries.
bool ComesFromElsewhere(const GateInput& in, uint16_t port) {
  if (in.HasOrigin && in.Origin != OwnOrigin(port)) return true;
  if (in.HasSecFetchSite && in.SecFetchSite != "same-origin" && in.SecFetchSite != "none") return true;
  return false;
}

// A change must say where it comes from: a browser always does, and a
// request that says nothing is taken for one that hides it.
bool ChangeOfUnknownOrigin(const GateInput& in) {
  if (!in.ChangesSomething) return false;
  if (in.HasOrigin) return false;
  return !in.HasSecFetchSite || in.SecFetchSite != "same-origin";
}

}  // namespace

GateVerdict CheckGate(const GateInput& in, uint16_t port, std::string_view sessionSecret) {
  if (in.Host != OwnHost(port)) return GateVerdict::WrongHost;
  const bool guarded = in.ChangesSomething || in.Kind == Access::Private;
  if (guarded && ComesFromElsewhere(in, port)) return GateVerdict::ForeignOrigin;
  if (ChangeOfUnknownOrigin(in)) return GateVerdict::ForeignOrigin;
  if (in.Kind != Access::Private) return GateVerdict::Pass;
  if (in.SessionProofCount != 1 || !IsWellFormedToken(sessionSecret) || !TokensEqual(in.SessionProof, sessionSecret)) {
    return GateVerdict::NoSession;
  }
  return GateVerdict::Pass;
}

bool IsSafeNextPath(std::string_view next) {
  if (next.size() < 1 || next.size() > 1024 || next[0] != '/') return false;
  if (next.size() > 1 && next[1] == '/') return false;  // "//host/..." leaves the server
  for (const char c : next) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '-' || c == '.' || c == '_' || c == '~' || c == '%' || c == '?' || c == '=' || c == '&';
    if (!ok) return false;
  }
  return true;
}

}  // namespace qrvl::web

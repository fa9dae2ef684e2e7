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

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool CookieValue(std::string_view cookieHeader, std::string_view name, std::string& value) {
  while (!cookieHeader.empty()) {
    const size_t semi = cookieHeader.find(';');
    const std::string_view pair = TrimSpaces(cookieHeader.substr(0, semi));
    cookieHeader.remove_prefix(semi == std::string_view::npos ? cookieHeader.size() : semi + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || TrimSpaces(pair.substr(0, eq)) != name) continue;
    value.assign(TrimSpaces(pair.substr(eq + 1)));
    return true;
  }
  return false;
}

GateVerdict CheckGate(const GateInput& in, uint16_t port, std::string_view token) {
  if (in.Host != OwnHost(port)) return GateVerdict::WrongHost;
  if (!in.IsSignIn) {
    std::string session;
    if (!CookieValue(in.Cookie, kSessionCookie, session) || !TokensEqual(session, token)) {
      return GateVerdict::NoSession;
    }
  }
  if (in.ChangesSomething) {
    if (in.HasOrigin) {
      if (in.Origin != OwnOrigin(port)) return GateVerdict::ForeignOrigin;
    } else if (in.HasSecFetchSite && in.SecFetchSite != "same-origin") {
      return GateVerdict::ForeignOrigin;
    }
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

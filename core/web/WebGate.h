// Who may use the loopback server: the checks every request passes before
// anything else, in this order, with nothing changed when one refuses.
//   1. Host is exactly 127.0.0.1:PORT (a page of another name that resolves
//      to this address, DNS rebinding, is refused).
//   2. The session cookie holds the run's token; only the sign-in address
//      takes the token in its query.
//   3. A request that changes something comes from our own origin.
// The token is 128 bits from the system's random source, as 32 lowercase
// hexadecimal digits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qrvl::web {

inline constexpr std::string_view kSessionCookie = "qrvl_session";
inline constexpr size_t kTokenBytes = 16;

// 32 lowercase hexadecimal digits of 16 random bytes.
std::string TokenFromBytes(std::span<const uint8_t, kTokenBytes> bytes);
bool IsWellFormedToken(std::string_view token);

// Equal tokens, compared in a time that does not depend on where they differ.
bool TokensEqual(std::string_view a, std::string_view b);

// "127.0.0.1:PORT", the only Host and the only origin's host we answer.
std::string OwnHost(uint16_t port);
std::string OwnOrigin(uint16_t port);

// The value of one cookie in a Cookie header ("a=1; qrvl_session=..."); false
// when absent.
bool CookieValue(std::string_view cookieHeader, std::string_view name, std::string& value);

struct GateInput {
  std::string_view Host;  // headers as received; empty when absent
  std::string_view Cookie;
  std::string_view Origin;
  std::string_view SecFetchSite;
  bool HasOrigin = false;  // a present but empty header is not an absent one
  bool HasSecFetchSite = false;
  bool ChangesSomething = false;  // POST
  bool IsSignIn = false;          // the sign-in address: the cookie is not asked for
};

enum class GateVerdict { Pass, WrongHost, NoSession, ForeignOrigin };

[[nodiscard]] GateVerdict CheckGate(const GateInput& in, uint16_t port, std::string_view token);

// The page a sign-in may go on to: a path on this server (one leading "/",
// no scheme, host or backslash), of the characters a course's page address
// needs and none that would need escaping in the sign-in page.
bool IsSafeNextPath(std::string_view next);

}  // namespace qrvl::web

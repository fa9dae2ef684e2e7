// Who may use the loopback server: the checks every request passes before
// anything else, in this order, with nothing changed when one refuses.
//   1. Host is exactly 127.0.0.1:PORT (a page of another name that resolves
//      to this address, DNS rebinding, is refused).
//   2. An address of the learner's data (under /api/) is asked by our own
//      origin: no foreign Origin, no Sec-Fetch-Site but "same-origin" or
//      "none"; anything that changes something names our origin outright.
//   3. Such an address carries the session proof in its own request header.
//      The proof is a secret the sign-in page hands to our origin's storage:
//      unlike a cookie for 127.0.0.1, which the browser sends to every port,
//      no other server on this machine ever receives it, and another site
//      cannot send the header without a preflight, which is never answered.
// Course files and lexicon media stay open to the Host check alone: they are
// on the disc anyway. Secrets and hand-off tokens are 128 bits from the
// system's random source, as 32 lowercase hexadecimal digits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qrvl::web {

inline constexpr std::string_view kSessionHeader = "X-Quorvel-Session";
inline constexpr size_t kTokenBytes = 16;

// 32 lowercase hexadecimal digits of 16 random bytes.
std::string TokenFromBytes(std::span<const uint8_t, kTokenBytes> bytes);
bool IsWellFormedToken(std::string_view token);

// Equal tokens, compared in a time that does not depend on where they differ.
bool TokensEqual(std::string_view a, std::string_view b);

// "127.0.0.1:PORT", the only Host and the only origin's host we answer.
std::string OwnHost(uint16_t port);
std::string OwnOrigin(uint16_t port);

enum class Access {
  Open,     // course files and lexicon media: the Host check alone
  SignIn,   // the hand-off's one-time token, checked by the sign-in itself
  Private,  // the learner's data and the service: origin and session proof
};

struct GateInput {
  std::string_view Host;  // headers as received; empty when absent
  std::string_view SessionProof;
  std::string_view Origin;
  std::string_view SecFetchSite;
  int SessionProofCount = 0;  // a header sent twice proves nothing
  bool HasOrigin = false;     // a present but empty header is not an absent one
  bool HasSecFetchSite = false;
  bool ChangesSomething = false;  // any method but GET and HEAD
  Access Kind = Access::Private;
};

enum class GateVerdict { Pass, WrongHost, ForeignOrigin, NoSession };

[[nodiscard]] GateVerdict CheckGate(const GateInput& in, uint16_t port, std::string_view sessionSecret);

// The page a sign-in may go on to: a path on this server (one leading "/",
// no scheme, host or backslash), of the characters a course's page address
// needs and none that would need escaping in the sign-in page.
bool IsSafeNextPath(std::string_view next);

}  // namespace qrvl::web

// The small texts the loopback server and the starter write: the redirect
// file that carries the token into the browser, the sign-in page, the content
// types of the files served, and the report's entry list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::web {

// The sign-in address with the token and the page to go on to; `next` must
// pass IsSafeNextPath.
std::string SignInUrl(uint16_t port, std::string_view token, std::string_view next);

// The file the browser is started with (a redirect file in the player's
// temporary folder, named stem + 16 random hexadecimal digits + extension):
// a meta refresh and a link to the sign-in address, so the token never
// stands on a command line.
inline constexpr std::string_view kRedirectFileStem = "~open";
inline constexpr std::string_view kRedirectFileExtension = ".html";
std::string RedirectFileHtml(std::string_view signInUrl);

// Where the sign-in page leaves the session secret: the origin's own
// storage, which no other port's page can read. The client module reads it
// from there and sends it as the session header (kSessionHeader).
inline constexpr std::string_view kSessionStorageKey = "qrvl-session";

// The sign-in page: keeps `sessionSecret` in the origin's storage and goes
// on to `next` in place, so the sign-in address (with its used token) leaves
// the history. `next` must pass IsSafeNextPath, the secret IsWellFormedToken.
std::string SignInPageHtml(std::string_view next, std::string_view sessionSecret);

// Sent with every reply: nothing of ours may be framed (clickjacking) or
// embedded by another origin, and no address of ours leaves as a referrer.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEveryReplyHeaders{{
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy", "frame-ancestors 'none'"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Referrer-Policy", "no-referrer"},
}};

// By extension, letter case ignored; "application/octet-stream" for others.
std::string_view ContentTypeOf(std::string_view fileName);

// One line per entry: NAME TAB SIZE "\n".
std::string ReportListText(const std::vector<lexicon::ReportEntryInfo>& entries);

}  // namespace qrvl::web

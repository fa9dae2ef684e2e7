// The small texts the loopback server and the starter write: the redirect
// file that carries the token into the browser, the sign-in page, the content
// types of the files served, and the report's entry list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::web {

// The sign-in address with the token and the page to go on to; `next` must
// pass IsSafeNextPath.
std::string SignInUrl(uint16_t port, std::string_view token, std::string_view next);

// The file the browser is started with (~open<N>.html in the player's
// temporary folder): a meta refresh and a link to the sign-in address, so
// the token never stands on a command line.
std::string RedirectFileHtml(std::string_view signInUrl);

// The sign-in page: sets nothing itself (the cookie is a header) and goes on
// to `next` by a same-site navigation, so the SameSite=Strict cookie goes
// with it. `next` must pass IsSafeNextPath.
std::string SignInPageHtml(std::string_view next);

// The session cookie's Set-Cookie value.
std::string SessionCookie(std::string_view token);

// By extension, letter case ignored; "application/octet-stream" for others.
std::string_view ContentTypeOf(std::string_view fileName);

// One line per entry: NAME TAB SIZE "\n".
std::string ReportListText(const std::vector<lexicon::ReportEntryInfo>& entries);

}  // namespace qrvl::web

/*
 * Builds the texts of the browser hand-off: the sign-in address, a redirect file that opens it,
 * and the sign-in page that stores the secret and moves on. It also maps file extensions to
 * content types and lists report entries as tab-separated lines.
 */
#include "web/WebPages.h"

#include <array>
#include <utility>

#include "text/AnsiText.h"
#include "text/PercentEncoding.h"
#include "web/WebGate.h"
#include "web/WebRoute.h"

namespace qrvl::web {

std::string SignInUrl(uint16_t port, std::string_view token, std::string_view next) {
  // The token goes in unescaped, so it must be the hex form; `next` is percent-encoded with "/"
  // left as is.
  return OwnOrigin(port) + std::string(kSignInPath) + "?token=" + std::string(token) +
         "&next=" + text::PercentEncode(next, "/");
}

std::string RedirectFileHtml(std::string_view signInUrl) {
  // The address holds only characters that need no escaping in an attribute.
  const std::string url(signInUrl);
  // The address appears twice: the meta refresh follows it at once, and the link is there for a
  // browser that does not refresh.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         url + "\">\n<title>Quorvel</title></head>\n<body><p><a href=\"" + url +
         "\">Open the course</a></p></body></html>\n";
}

std::string SignInPageHtml(std::string_view next, std::string_view sessionSecret) {
  // Both are plain: the path passed IsSafeNextPath, the secret is hex.
  const std::string target(next);
  // If storage throws, the catch lets the page still go on to `next`. location.replace swaps out
  // the history entry that holds the used token.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n<title>Quorvel</title>\n<script>\n"
         "try { localStorage.setItem(\"" +
         std::string(kSessionStorageKey) + "\", \"" + std::string(sessionSecret) +
         "\"); } catch (e) {}\n"
         "location.replace(\"" +
         target +
         "\");\n</script></head>\n<body><noscript><p>The course needs JavaScript.</p></noscript>"
         "<p><a href=\"" +
         target + "\">Open the course</a></p></body></html>\n";
}

std::string_view ContentTypeOf(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=windows-1252"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".bmp", "image/bmp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".oga", "audio/ogg"},
      {".m4a", "audio/mp4"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".woff2", "font/woff2"},
  }};
  // Only the part from the last dot counts: "a.tar.gz" gives ".gz", not in the table, so
  // octet-stream; "Song.MP3" gives audio/mpeg.
  const size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos) {
    for (const auto& [e, type] : kTypes) {
      if (text::EqualsIgnoreAsciiCase(fileName.substr(dot), e)) return type;
    }
  }
  return "application/octet-stream";
}

std::string ReportListText(const std::vector<lexicon::ReportEntryInfo>& entries) {
  std::string out;
  // An entry "a.txt" of 12 bytes gives "a.txt\t12\n"; no entries give an empty text.
  for (const lexicon::ReportEntryInfo& e : entries) out += e.Name + "\t" + std::to_string(e.Size) + "\n";
  return out;
}

}  // namespace qrvl::web

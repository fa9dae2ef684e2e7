/*
 * Tests the pages the server writes: the sign-in address and the file that redirects to it, the
 * sign-in page's script, the content type picked from a file name, and the report list.
 */
#include <gtest/gtest.h>

#include "web/WebGate.h"
#include "web/WebPages.h"
#include "web/WebText.h"

using namespace qrvl::web;

TEST(WebPages, RedirectFileCarriesTheSignInAddress) {
  const std::string url = SignInUrl(51234, "00112233445566778899aabbccddeeff", "/Web/practice.html");
  EXPECT_EQ(url, "http://127.0.0.1:51234/auth?token=00112233445566778899aabbccddeeff&next=/Web/practice.html");
  const std::string html = RedirectFileHtml(url);
  // The redirect file offers the address twice, as a zero-delay refresh and as a plain link.
  EXPECT_NE(html.find("http-equiv=\"refresh\" content=\"0; url=" + url + "\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"" + url + "\">"), std::string::npos);
  // The next page's query survives the trip through the sign-in address.
  const std::string withQuery = SignInUrl(1, "t", "/Web/p.html?a=1&b=%20");
  // The next path is read back with QueryValue. Its expected value keeps its & and %20, so
  // SignInUrl's encoding of the path must decode back to it exactly.
  const std::string query = withQuery.substr(withQuery.find('?') + 1);
  std::string next;
  ASSERT_TRUE(QueryValue(query, "next", next));
  EXPECT_EQ(next, "/Web/p.html?a=1&b=%20");
}

TEST(WebPages, SignInPageKeepsTheSecretAndGoesOnInPlace) {
  const std::string secret = "00112233445566778899aabbccddeeff";
  const std::string html = SignInPageHtml("/Web/practice.html", secret);
  EXPECT_NE(html.find("localStorage.setItem(\"qrvl-session\", \"" + secret + "\")"), std::string::npos);
  EXPECT_NE(html.find("location.replace(\"/Web/practice.html\")"), std::string::npos);
  // The secret is kept before the page moves on, and a refresh would move on
  // without keeping it.
  EXPECT_LT(html.find("setItem"), html.find("location.replace"));
  EXPECT_EQ(html.find("http-equiv"), std::string::npos);
}

TEST(WebPages, ContentTypes) {
  // Extensions compare without regard to case, and only the last one counts (a.html.exe). Unknown
  // or missing extensions fall back to octet-stream.
  EXPECT_EQ(ContentTypeOf("a.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(ContentTypeOf("~tempo3.wav"), "audio/wav");
  EXPECT_EQ(ContentTypeOf("x.Mp3"), "audio/mpeg");
  EXPECT_EQ(ContentTypeOf("p.jpeg"), "image/jpeg");
  EXPECT_EQ(ContentTypeOf("noext"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOf("a.tmp"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOf("a.html.exe"), "application/octet-stream");
}

TEST(WebPages, ReportList) {
  // Each entry becomes name, tab, number, newline; no entries give an empty string.
  EXPECT_EQ(ReportListText({{"rehearsal.txt", 12}, {"base1", 0}}), "rehearsal.txt\t12\nbase1\t0\n");
  EXPECT_EQ(ReportListText({}), "");
}

#include <gtest/gtest.h>

#include "web/WebGate.h"
#include "web/WebPages.h"
#include "web/WebText.h"

using namespace qrvl::web;

TEST(WebPages, RedirectFileCarriesTheSignInAddress) {
  const std::string url = SignInUrl(51234, "00112233445566778899aabbccddeeff", "/Web/practice.html");
  EXPECT_EQ(url, "http://127.0.0.1:51234/auth?token=00112233445566778899aabbccddeeff&next=/Web/practice.html");
  const std::string html = RedirectFileHtml(url);
  EXPECT_NE(html.find("http-equiv=\"refresh\" content=\"0; url=" + url + "\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"" + url + "\">"), std::string::npos);
  // The next page's query survives the trip through the sign-in address.
  const std::string withQuery = SignInUrl(1, "t", "/Web/p.html?a=1&b=%20");
  const std::string query = withQuery.substr(withQuery.find('?') + 1);
  std::string next;
  ASSERT_TRUE(QueryValue(query, "next", next));
  EXPECT_EQ(next, "/Web/p.html?a=1&b=%20");
}

TEST(WebPages, SignInPageGoesOnBySameSiteNavigation) {
  const std::string html = SignInPageHtml("/Web/practice.html");
  EXPECT_NE(html.find("location.replace(\"/Web/practice.html\")"), std::string::npos);
  EXPECT_NE(html.find("content=\"0; url=/Web/practice.html\""), std::string::npos);
  EXPECT_EQ(SessionCookie("abc"), "qrvl_session=abc; HttpOnly; SameSite=Strict; Path=/");
}

TEST(WebPages, ContentTypes) {
  EXPECT_EQ(ContentTypeOf("a.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(ContentTypeOf("~tempo3.wav"), "audio/wav");
  EXPECT_EQ(ContentTypeOf("x.Mp3"), "audio/mpeg");
  EXPECT_EQ(ContentTypeOf("p.jpeg"), "image/jpeg");
  EXPECT_EQ(ContentTypeOf("noext"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOf("a.tmp"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOf("a.html.exe"), "application/octet-stream");
}

TEST(WebPages, ReportList) {
  EXPECT_EQ(ReportListText({{"rehearsal.txt", 12}, {"base1", 0}}), "rehearsal.txt\t12\nbase1\t0\n");
  EXPECT_EQ(ReportListText({}), "");
}

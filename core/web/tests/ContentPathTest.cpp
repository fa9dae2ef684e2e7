#include <gtest/gtest.h>

#include "web/ContentPath.h"

using namespace qrvl::web;

TEST(ContentPath, PlainNamesAreFiles) {
  const ContentPath p = ParseContentPath("/Web/Pictures/caf%C3%A9%20one.jpg");
  ASSERT_EQ(p.Verdict, PathVerdict::File);
  EXPECT_EQ(JoinSegments(p.Segments, '\\'), "Web\\Pictures\\caf\xC3\xA9 one.jpg");
  EXPECT_EQ(ParseContentPath("/WebPlayer.ini").Verdict, PathVerdict::File);
  EXPECT_EQ(ParseContentPath("/a..b/c.d.e").Verdict, PathVerdict::File);
  EXPECT_EQ(ParseContentPath("/.hidden").Verdict, PathVerdict::File);
  EXPECT_EQ(ParseContentPath("/con2.txt").Verdict, PathVerdict::File);
  EXPECT_EQ(ParseContentPath("/console.txt").Verdict, PathVerdict::File);
  EXPECT_EQ(ParseContentPath("/a~b.txt").Verdict, PathVerdict::File);
}

TEST(ContentPath, EveryWayOutIsRefused) {
  const char* refused[] = {
      // climbing, plain and encoded once or in mixed case
      "/..",
      "/../x",
      "/Web/../../x",
      "/%2e%2e/x",
      "/%2E%2e/x",
      "/.%2e/x",
      "/%2e./x",
      "/Web/%2e%2e/%2e%2e/x",
      "/.",
      "/./x",
      "/Web/./x",
      // backslashes, raw or encoded
      "/..\\x",
      "/Web\\..\\x",
      "/%5c..%5cx",
      "/%5C",
      "/Web%5c..%5c..%5cx",
      // encoded slash that would make ".." a segment after a second decoding
      "/%252e%252e/x",
      "/%25",
      // drive letters, UNC and device paths
      "/C:/Windows/win.ini",
      "/c:%5cwindows",
      "/C%3A/x",
      "//server/share/x",
      "//?/C:/x",
      "/%5c%5cserver%5cshare",
      // alternate data streams
      "/Web/p.html::$DATA",
      "/Web/p.html:stream",
      "/x%3a%3a$DATA",
      // device names, with extensions, case and trailing blanks
      "/CON",
      "/con",
      "/NUL.txt",
      "/Web/nul",
      "/aux.html",
      "/PRN",
      "/COM1",
      "/com9.wav",
      "/LPT1",
      "/lpt3.x",
      "/CONIN$",
      "/CONOUT$",
      "/CLOCK$",
      "/COM%B9",
      "/NUL%20.txt",
      "/con%20",
      // short-name aliases
      "/PROGRA~1/x",
      "/Web/PRACTI~1.HTM",
      "/a~9",
      // names Windows reads as others: trailing dots and blanks
      "/x.",
      "/Web./p.html",
      "/...",
      "/x%20",
      "/x.%20",
      // empty segments
      "//x",
      "/Web//p.html",
      // control bytes, wildcards, quotes, pipes
      "/a%0ab",
      "/a%01",
      "/a%7f",
      "/a*",
      "/a%3f",
      "/a%22",
      "/a%3c",
      "/a%3e",
      "/a%7c",
      // not an absolute path
      "",
      "x",
      "Web/p.html",
  };
  for (const char* path : refused) {
    const ContentPath p = ParseContentPath(path);
    EXPECT_EQ(p.Verdict, PathVerdict::Refused) << path;
    EXPECT_TRUE(p.Segments.empty()) << path;
  }
}

TEST(ContentPath, MalformedEncodingAndFolders) {
  for (const char* path : {"/%", "/a%2", "/%zz", "/%00", "/Web/%g1.html"}) {
    EXPECT_EQ(ParseContentPath(path).Verdict, PathVerdict::Malformed) << path;
  }
  for (const char* path : {"/", "/Web/", "/Web/Pictures/"}) {
    EXPECT_EQ(ParseContentPath(path).Verdict, PathVerdict::NotFound) << path;
  }
  EXPECT_EQ(ParseContentPath("/../").Verdict, PathVerdict::Refused);
}

TEST(ContentPath, LongPathsAreRefused) {
  std::string path = "/";
  path.append(kMaxContentPath, 'a');
  EXPECT_EQ(ParseContentPath(path).Verdict, PathVerdict::Refused);
  path.resize(kMaxContentPath);
  EXPECT_EQ(ParseContentPath(path).Verdict, PathVerdict::File);
}

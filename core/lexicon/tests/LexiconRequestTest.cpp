/*
 * Tests the three request helpers. ParseRequest splits a tab-separated request text into a handle,
 * a kind, two arguments and a rest. DecideRequest turns a text, and whether a report is open, into
 * an action. ReadWindowHandle reads a window handle and falls back to zero. Each test walks a
 * table of cases and attaches the input text to every failure message, so a failing row names
 * itself.
 */
#include <gtest/gtest.h>

#include "lexicon/LexiconRequest.h"

using namespace qrvl::lexicon;

// The handle, kind, Arg1 and Arg2 are the first four tab-separated fields, and everything after
// the fourth tab goes to Rest unchanged, tabs included. No field is trimmed. The handle takes a
// leading plus sign and reaches up to 2147483647, the largest 32-bit value.
TEST(ParseRequest, SplitsTheFiveFields) {
  struct Case {
    std::string text;
    int32_t notify;
    const char* kind;
    const char* arg1;
    const char* arg2;
    const char* rest;
  };
  const Case cases[] = {
      {"12\tt\t \thuis", 12, "t", " ", "huis", ""},  // a field of blanks is not empty
      {"0\tT\tA\thuis\t", 0, "T", "A", "huis", ""},
      {"7\t3\tSTART\tC:\\a.mp3\tDO_DELETE", 7, "3", "START", "C:\\a.mp3", "DO_DELETE"},
      {"1\tI\tk1\tk2\t123\t456\t", 1, "I", "k1", "k2", "123\t456\t"},  // Rest keeps its tabs
      {"+5\tT\tA\tB", 5, "T", "A", "B", ""},
      {"2147483647\tTT\t a \t b ", 2147483647, "TT", " a ", " b ", ""},  // nothing trimmed
  };
  for (const Case& c : cases) {
    LexiconRequest r;
    // ASSERT stops the test at the first refused text, so the field checks never read a request
    // that was not parsed.
    ASSERT_TRUE(ParseRequest(c.text, r)) << c.text;
    EXPECT_EQ(r.NotifyHandle, c.notify) << c.text;
    EXPECT_EQ(r.Kind, c.kind) << c.text;
    EXPECT_EQ(r.Arg1, c.arg1) << c.text;
    EXPECT_EQ(r.Arg2, c.arg2) << c.text;
    EXPECT_EQ(r.Rest, c.rest) << c.text;
  }
}

// A text is refused when it has fewer than three tabs or any of the four fields is empty. It is
// also refused when its handle is not a plain non-negative decimal that fits in 32 bits with
// nothing before it.
TEST(ParseRequest, MalformedTexts) {
  const std::string cases[] = {
      "12\tT\thuis",             // two tabs only
      "12\tT",                   //
      "",                        //
      "-5\tT\tA\thuis",          // negative handle
      "abc\tT\tA\thuis",         // handle of letters
      " 12\tT\tA\thuis",         // blank before the number
      "2147483648\tT\tA\thuis",  // beyond 32 bits
      "\tT\tA\thuis",            // no handle
      "12\t\tA\thuis",           // empty kind
      "12\tT\t\thuis",           // empty Arg1
      "12\tT\tA\t",              // empty Arg2
      "12\tT\tA\t\tRest",        // empty Arg2 before Rest
  };
  for (const std::string& text : cases) {
    LexiconRequest r;
    // A sentinel value: finding it unchanged afterwards shows that a refused parse writes nothing
    // into the output.
    r.Kind = "unchanged";
    EXPECT_FALSE(ParseRequest(text, r)) << text;
    EXPECT_EQ(r.Kind, "unchanged") << text;
  }
}

TEST(DecideRequest, Dispatch) {
  struct Case {
    std::string text;
    bool reportOpen;
    RequestAction action;
  };
  const Case cases[] = {
      {"12\tt\t \thuis", false, RequestAction::LookupText},
      {"12\tT\tA\thuis", false, RequestAction::LookupText},
      {"12\tm\tA\thuis", false, RequestAction::LookupMedia},
      {"12\t3\tSTOP\tx", false, RequestAction::PlaybackCommand},
      {"0\ti\tk1\tk2\t99", false, RequestAction::OpenReport},
      {"0\tC\tsaved.qrvlrpt\t99", false, RequestAction::ContinueReport},
      {"0\tQ\ta\tb", false, RequestAction::Refuse},
      {"0\t T\ta\tb", false, RequestAction::Refuse},  // kind with a blank
      {"0\tTT\ta\tb", true, RequestAction::Refuse},   // kind of two characters
      {"0\t\xe9\ta\tb", true, RequestAction::Refuse},
      // Report requests: refused while no report is open.
      {"0\tR\ta\tb", false, RequestAction::Refuse},
      {"0\t-\ta\tb", false, RequestAction::Refuse},
      {"0\tL\ta\tb", false, RequestAction::Refuse},
      {"0\tS\ta\tb", false, RequestAction::Refuse},
      {"0\tV\ta\tb", false, RequestAction::Refuse},
      {"0\tr\ta\tb", true, RequestAction::AddRehearsalEntry},
      {"0\t-\ta\tb", true, RequestAction::RemoveRehearsalEntry},
      {"0\tl\ta\tb", true, RequestAction::SendRehearsalList},
      {"0\ts\tex1\tC:\\r.txt", true, RequestAction::StoreReportEntry},
      {"0\tv\ta\tb", true, RequestAction::SendReportPath},
      // Dropped without a reply.
      {"0\tT\t", true, RequestAction::Ignore},  // 4 bytes
      {"\t\t\t\t", true, RequestAction::Ignore},
      {"1\tT\ta", true, RequestAction::Ignore},
      {"12\tT\thuis", true, RequestAction::Ignore},
      {"-5\tT\tA\thuis", true, RequestAction::Ignore},
      {"xx\tT\tA\thuis", true, RequestAction::Ignore},
  };
  for (const Case& c : cases) {
    const RequestDecision d = DecideRequest(c.text, c.reportOpen);
    EXPECT_EQ(d.Action, c.action) << c.text;
  }
  // The decision carries the parsed request with its kind upper-cased, "t" becoming "T", and its
  // arguments left as they came.
  const RequestDecision d = DecideRequest("12\tt\t \thuis", false);
  EXPECT_EQ(d.Request.Kind, "T");
  EXPECT_EQ(d.Request.Arg1, " ");
  EXPECT_EQ(d.Request.Arg2, "huis");
}

// Unlike ParseRequest, surrounding blanks and tabs are trimmed, so " 456\t" gives 456. Negative,
// partly numeric, empty, blank-only or out-of-range text gives 0, and "+7" still reads as 7.
TEST(ReadWindowHandle, TrimsAndFallsBackToZero) {
  struct Case {
    const char* text;
    int32_t handle;
  };
  const Case cases[] = {{"123", 123},
                        {" 456\t", 456},
                        {"0", 0},
                        {"-5", 0},
                        {"abc", 0},
                        {"12ab", 0},
                        {"", 0},
                        {"  ", 0},
                        {"99999999999", 0},
                        {"+7", 7},
                        {"2147483647", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(ReadWindowHandle(c.text), c.handle) << c.text;
}

// The starter's side of the web player's browser test. web/tests/player-test.mjs
// runs this program under Wine and plays the learner's browser beside it; the
// two meet through files in a shared folder (QRVL_WEB_EXCHANGE):
//   open          this side: practice was opened; the redirect file's path,
//                 and on a line of its own the course folder
//   tabs-open     browser side: its work is done, both tabs still open
//   close-asked   this side: the report was saved and the close was asked
//   tabs-closed   browser side: the tabs are closed
//   abort         browser side: it failed; this side ends at once
// Start.exe runs on the demo course with a web player, as a user runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "WebPlayerWorld.h"

using namespace qrvl::test;

namespace {

// The browser's side works, and Chromium or Firefox start, in the meantime.
constexpr auto kBrowserTimeout = std::chrono::milliseconds(150'000);

// The starter's next question, or null once it has ended.
HWND NextQuestion(const ChildProcess& start) {
  HWND question = nullptr;
  WaitUntil([&] {
    const auto questions = TopLevelWindows(start.Id(), kQuestionClass, true);
    question = questions.empty() ? nullptr : questions.front();
    return question != nullptr || !start.Running();
  });
  return question;
}

}  // namespace

TEST_F(WebPlayerWorld, PracticeInTheBrowserAndLeaving) {
  const BrowserForPages browser = InstallBrowserForPages();
  HWND main = OpenPracticeForTheOtherSide();
  ASSERT_NE(main, nullptr);

  // Leaving while the pages are open: the report is offered and saved, then
  // the close is asked, since a page still holds the starter; "no" keeps it.
  ASSERT_TRUE(exchange_.AwaitSignal("tabs-open", kBrowserTimeout)) << "the browser's side did not finish";
  ASSERT_TRUE(ClickItemFromTheMenu(main, kEndItem));
  Answer(Question(kSaveQuestion), true);
  ChooseFile(WaitForSystemDialog(), exchange_.Path() + "\\report.qrvlrpt");
  Answer(Question(kCloseQuestion), false);
  ASSERT_TRUE(start_->Running());
  exchange_.Signal("close-asked");

  // With the tabs closed, the pages stop counting as open once their last
  // request is older than the starter's ten seconds: until then the end asks
  // (the report, kept while the starter stays, is offered again and
  // declined; the close is refused); then it closes without the close question.
  ASSERT_TRUE(exchange_.AwaitSignal("tabs-closed", kBrowserTimeout));
  const bool ended = WaitUntil(
      [&] {
        if (!ClickItemFromTheMenu(main, kEndItem)) return !start_->Running();
        for (;;) {
          HWND question = NextQuestion(*start_);
          if (!question) return !start_->Running();
          const std::string text = WindowText(FindChild(question, "Edit", nullptr));
          Answer(question, false);
          if (text == kCloseQuestion) return false;
          EXPECT_EQ(text, kSaveQuestion);
        }
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(ended) << "the starter still sees an open player";
  EXPECT_EQ(start_->WaitForExit(kWindowTimeout), 0u);
}

// For the benchmark (bench/web_player_bench.mjs): the course served, with a
// page of its own beside the player's (QRVL_WEB_EXTRA_PAGE, copied into Web),
// until the browser's side is done.
TEST_F(WebPlayerWorld, ServesTheBrowserUntilItIsDone) {
  const BrowserForPages browser = InstallBrowserForPages();
  ASSERT_NE(OpenPracticeForTheOtherSide(), nullptr);
  const char* extra = std::getenv("QRVL_WEB_EXTRA_PAGE");
  if (extra && *extra) {
    const std::string from = ToWindowsPath(extra);
    const std::string name = from.substr(from.find_last_of('\\') + 1);
    ASSERT_TRUE(::CopyFileA(from.c_str(), (world_ / ("Web\\" + name)).c_str(), FALSE));
    exchange_.Signal("extra-page", name);
  }
  EXPECT_TRUE(exchange_.AwaitSignal("tabs-closed", kBrowserTimeout));
}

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
#include <vector>

#include "StarterWorld.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;

namespace {

// The browser's side works, and Chromium or Firefox start, in the meantime.
constexpr auto kBrowserTimeout = std::chrono::milliseconds(150'000);

class WebPlayerWorld : public StarterWorld {
 protected:
  void SetUp() override {
    const char* exchange = std::getenv("QRVL_WEB_EXCHANGE");
    if (!exchange || !*exchange) GTEST_SKIP() << "run by web/tests/player-test.mjs, which plays the browser";
    exchange_ = ToWindowsPath(exchange);
  }

  void Signal(const std::string& name, const std::string& text = {}) {
    // Written under another name first: the other side never reads half a file.
    WriteFile(exchange_ + "\\" + name + ".part", text);
    ASSERT_TRUE(::MoveFileA((exchange_ + "\\" + name + ".part").c_str(), (exchange_ + "\\" + name).c_str()));
  }
  // False when the time is up or the browser's side gave up ("abort").
  bool AwaitSignal(const std::string& name) {
    const auto exists = [&](const std::string& n) {
      return ::GetFileAttributesA((exchange_ + "\\" + n).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    WaitUntil([&] { return exists(name) || exists("abort"); }, kBrowserTimeout);
    return exists(name);
  }

  // The stand-in browser as the program for .html pages; it logs what it was given.
  std::string InstallBrowser() {
    browser_ = world_ / "browser\\fake_browser.exe";
    ::CreateDirectoryA((world_ / "browser").c_str(), nullptr);
    EXPECT_TRUE(::CopyFileA(PathFromEnvironment("QRVL_FAKE_BROWSER").c_str(), browser_.c_str(), FALSE));
    return browser_;
  }
  // The file the browser was asked to open: its parameter without the quotes.
  std::string OpenedFile() {
    std::vector<std::string> starts;
    if (!WaitUntil([&] { return !(starts = ReadLines(browser_ + ".log")).empty(); })) return {};
    const std::string& line = starts.front();
    const size_t open = line.find('"', line.find(".exe") + 5);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    EXPECT_NE(close, std::string::npos) << line;
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
  }

  // A menu item clicked once its highlight shows; from the bare menu, as a
  // move straight from one highlighted item to another may not reach the menu.
  bool ClickItem(HWND main, int left, int top, std::string_view over) {
    MovePointer(main, 320, 100);
    if (!ShowsPicture(main, 0, 0, startup::kMainPicture)) return false;
    MovePointer(main, left + 10, top + 10);
    if (!ShowsPicture(main, left, top, over)) return false;
    PressButton(true);
    PressButton(false);
    return true;
  }
  bool ClickEnd(HWND main) { return ClickItem(main, 290, 423, startup::kEndOverPicture); }

  // The starter's next question, or null once it has ended.
  HWND NextQuestion() {
    HWND question = nullptr;
    WaitUntil([&] {
      const auto questions = TopLevelWindows(start_->Id(), kQuestionClass, true);
      question = questions.empty() ? nullptr : questions.front();
      return question != nullptr || !start_->Running();
    });
    return question;
  }
  void SaveReportAs(const std::string& path) {
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      const auto dialogs = TopLevelWindows(start_->Id(), kDialogClass, true);
      dialog = dialogs.empty() ? nullptr : dialogs.front();
      return dialog != nullptr;
    })) << "no save dialog";
    ::SendMessageA(::GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    ClickButton(::GetDlgItem(dialog, IDOK));
  }

  // The stand-in browser as the program for .html pages, for as long as the result lives.
  struct BrowserForPages {
    ScopedRegistryDefault html;
    ScopedRegistryDefault open;
  };
  [[nodiscard]] BrowserForPages InstallBrowserForPages() {
    const std::string browser = InstallBrowser();
    return {{HKEY_CLASSES_ROOT, ".html", "QrvlTest.Page"},
            {HKEY_CLASSES_ROOT, "QrvlTest.Page\\shell\\open\\command", "\"" + browser + "\" \"%1\""}};
  }
  // Start.exe on the course with a web player, practice opened from its menu,
  // and the page the browser was given passed on ("open"); the menu window.
  HWND OpenPractice() {
    HWND main = StartAtStartScreen("QRVL_DEMO_COURSE_WEB");
    if (!main) return nullptr;
    ClickAt(main, 460, 295);  // the start area: on to the menu
    EXPECT_TRUE(ClickItem(main, 65, 313, startup::kPracticeOverPicture));
    const std::string page = OpenedFile();
    EXPECT_FALSE(page.empty()) << "the browser was not started";
    if (page.empty()) return nullptr;
    Signal("open", page + "\n" + world_.Path());
    return main;
  }

  std::string exchange_;
  std::string browser_;
};

}  // namespace

TEST_F(WebPlayerWorld, PracticeInTheBrowserAndLeaving) {
  const BrowserForPages browser = InstallBrowserForPages();
  HWND main = OpenPractice();
  ASSERT_NE(main, nullptr);

  // Leaving while the pages are open: the report is offered and saved, then
  // the close is asked, since a page still holds the starter; "no" keeps it.
  ASSERT_TRUE(AwaitSignal("tabs-open")) << "the browser's side did not finish";
  ASSERT_TRUE(ClickEnd(main));
  Answer(Question(kSaveQuestion), true);
  SaveReportAs(exchange_ + "\\report.qrvlrpt");
  Answer(Question(kCloseQuestion), false);
  ASSERT_TRUE(start_->Running());
  Signal("close-asked");

  // With the tabs closed, the pages stop counting as open once their last
  // request is older than the starter's ten seconds: until then the end asks
  // (the report, kept while the starter stays, is offered again and
  // declined; the close is refused); then it closes without the close question.
  ASSERT_TRUE(AwaitSignal("tabs-closed"));
  const bool ended = WaitUntil(
      [&] {
        if (!ClickEnd(main)) return !start_->Running();
        for (;;) {
          HWND question = NextQuestion();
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
  ASSERT_NE(OpenPractice(), nullptr);
  const char* extra = std::getenv("QRVL_WEB_EXTRA_PAGE");
  if (extra && *extra) {
    const std::string from = ToWindowsPath(extra);
    const std::string name = from.substr(from.find_last_of('\\') + 1);
    ASSERT_TRUE(::CopyFileA(from.c_str(), (world_ / ("Web\\" + name)).c_str(), FALSE));
    Signal("extra-page", name);
  }
  EXPECT_TRUE(AwaitSignal("tabs-closed"));
}

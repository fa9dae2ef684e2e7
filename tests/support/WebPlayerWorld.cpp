/*
 * Lets a test meet a program on the other side of a shared folder. SetUp takes the folder from
 * QRVL_WEB_EXCHANGE or skips the test. OpenPractice drives the start screen and the menu until the
 * browser is started. OpenedFile takes the quoted page out of the browser's first command line,
 * and OpenPracticeForTheOtherSide sends that page and the course folder as the "open" signal. A
 * signal is written as name.part and then renamed, so whoever sees the final name sees the whole
 * file.
 */
#include "WebPlayerWorld.h"

#include <cstdlib>
#include <vector>

namespace qrvl::test {

void SignalFolder::Signal(const std::string& name, const std::string& text) const {
  const std::string part = folder_ + "\\" + name + ".part";
  WriteFile(part, text);
  EXPECT_TRUE(::MoveFileA(part.c_str(), (folder_ + "\\" + name).c_str())) << "the signal " << name;
}

bool SignalFolder::Has(const std::string& name) const {
  return ::GetFileAttributesA((folder_ + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The wait also ends on "abort", but the result only says whether the awaited name is there, so an
// abort alone gives false.
bool SignalFolder::AwaitSignal(const std::string& name, std::chrono::milliseconds timeout) const {
  WaitUntil([&] { return Has(name) || Has("abort"); }, timeout);
  return Has(name);
}

void WebPlayerWorld::SetUp() {
  const char* exchange = std::getenv("QRVL_WEB_EXCHANGE");
  // GTEST_SKIP returns from SetUp, so exchange_ stays empty and the test body does not run.
  if (!exchange || !*exchange) GTEST_SKIP() << "run by the program on the other side, which names QRVL_WEB_EXCHANGE";
  exchange_ = SignalFolder(ToWindowsPath(exchange));
}

HWND WebPlayerWorld::OpenPractice() {
  HWND main = RunAtStartScreen();
  if (!main) return nullptr;
  EXPECT_TRUE(ShowMenu(main)) << "start did not lead to the menu";
  EXPECT_TRUE(ClickItemFromTheMenu(main, kPracticeItem)) << "the practice item did not light up";
  const bool started = WaitForBrowserStarts(1);
  EXPECT_TRUE(started) << "the browser was not started";
  return started ? main : nullptr;
}

HWND WebPlayerWorld::OpenPracticeForTheOtherSide() {
  MakeCourse("QRVL_DEMO_COURSE_WEB");
  HWND main = OpenPractice();
  // A null window means OpenPractice already failed a check. An empty page means OpenedFile did,
  // and then nothing is signalled.
  const std::string page = main ? OpenedFile() : std::string();
  if (page.empty()) return nullptr;
  exchange_.Signal("open", page + "\n" + world_.Path());
  return main;
}

std::string WebPlayerWorld::BrowserCommandLine() {
  const std::vector<std::string> starts = BrowserStarts();
  return starts.empty() ? std::string() : starts.front();
}

std::string WebPlayerWorld::OpenedFile() {
  const std::string line = BrowserCommandLine();
  // The search starts five characters past ".exe". For "C:\b\x.exe" "C:\p\page.html", those five
  // skip the closing quote and the space, so the first quote found opens the page.
  const size_t open = line.find('"', line.find(".exe") + 5);
  const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  EXPECT_NE(close, std::string::npos) << line;
  return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

}  // namespace qrvl::test

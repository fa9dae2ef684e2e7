// The lexicon window's two ways in, in this process against the real (Wine)
// system: WM_COPYDATA requests from a player's window on one thread, and
// calls handed to the window's thread from another, as the web server hands
// them. They take turns on the window's thread and build one report.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LexiconWindow.h"
#include "PlayerClient.h"
#include "StarterContext.h"
#include "lexicon/LexiconProtocol.h"
#include "lexicon/ReportArchive.h"
#include "zip/ZipReader.h"

using namespace qrvl;
using namespace qrvl::starter;
using namespace std::chrono_literals;
using qrvl::test::PlayerClient;

namespace {

// The lexicon window on the test's main thread, with no lexicon table.
struct TransportWorld : ::testing::Test {
  StarterContext context{"C:\\no-such-program-folder", "C:\\no-such-program-folder"};
  LexiconWindow window{context};
  PlayerClient pump;  // pumps the main thread's messages, the window's among them
  const DWORD windowThread = ::GetCurrentThreadId();

  void SetUp() override { window.Create(); }
  void TearDown() override { window.DeleteReportArchive(); }

  // Handles the main thread's messages until `done` holds.
  bool PumpUntil(const std::function<bool()>& done) { return pump.PumpUntil(done, 60s); }
  // Waits, without handling anything, until a message is posted to the window.
  bool WaitForPostedMessage() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    MSG msg;
    while (!::PeekMessageA(&msg, window.Handle(), 0, 0, PM_NOREMOVE | PM_NOYIELD)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return true;
  }
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

}  // namespace

TEST_F(TransportWorld, HandedCallsAndWindowMessagesBuildOneReport) {
  constexpr int kEach = 40;
  std::atomic<int> finished{0};
  std::atomic<int> webOk{0}, classicOk{0}, offThread{0};
  HWND lexicon = window.Handle();

  std::thread classic([&] {
    PlayerClient player;
    if (player.Ask(lexicon, "0\tI\tpupil\tlesson\t" + player.Number()) == "OK") {
      for (int i = 0; i < kEach; ++i)
        if (player.Ask(lexicon, "0\tR\tclassic" + std::to_string(i) + "\tc") == "OK") ++classicOk;
    }
    ++finished;
  });
  std::thread web([&] {
    for (int i = 0; i < kEach; ++i) {
      lexicon::ServiceReply reply;
      const CallResult r = window.RunOnWindowThread(
          [&] {
            if (::GetCurrentThreadId() != windowThread) ++offThread;
            // "I" with the same keys may come before or after the classic one.
            if (i == 0) reply = window.Service().Ask("0\tI\tpupil\tlesson", lexicon::RequestOrigin::Web);
            if (!reply.Reply || *reply.Reply == "OK")
              reply = window.Service().Ask("0\tR\tweb" + std::to_string(i) + "\tw", lexicon::RequestOrigin::Web);
          },
          30s);
      if (r == CallResult::Done && reply.Reply == "OK") ++webOk;
    }
    ++finished;
  });
  const bool done = PumpUntil([&] { return finished == 2; });
  classic.join();
  web.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(classicOk, kEach);
  EXPECT_EQ(webOk, kEach);
  EXPECT_EQ(offThread, 0);

  // Every entry of both is in the list, once, and the archive holds the same.
  std::set<std::string> expected;
  for (int i = 0; i < kEach; ++i) {
    expected.insert("classic" + std::to_string(i) + "\tc");
    expected.insert("web" + std::to_string(i) + "\tw");
  }
  const std::string archive = window.GetReportFileName();
  ASSERT_FALSE(archive.empty());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(window.Service().Session().Archive().Extract(lexicon::kRehearsalEntryName, bytes) ==
              lexicon::ReportError::None);
  const std::vector<std::string> lines = SplitLines(std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

TEST_F(TransportWorld, ACallThatDoesNotStartInTimeNeverRuns) {
  std::atomic<bool> lateRan{false};
  CallResult late = CallResult::Done;
  // The window's thread is busy (it handles nothing while the caller waits).
  std::thread caller([&] { late = window.RunOnWindowThread([&] { lateRan = true; }, 200ms); });
  caller.join();
  EXPECT_EQ(late, CallResult::TimedOut);
  // A later call runs, and the taken-back one has not run before it.
  std::atomic<bool> laterRan{false};
  CallResult later = CallResult::TimedOut;
  std::thread second([&] { later = window.RunOnWindowThread([&] { laterRan = true; }, 30s); });
  EXPECT_TRUE(PumpUntil([&] { return laterRan.load(); }));
  second.join();
  EXPECT_EQ(later, CallResult::Done);
  EXPECT_FALSE(lateRan);
  // On the window's own thread a call runs at once.
  bool here = false;
  EXPECT_EQ(window.RunOnWindowThread([&] { here = true; }, 0ms), CallResult::Done);
  EXPECT_TRUE(here);
}

TEST_F(TransportWorld, CallsWaitingWhenTheWindowGoesAreAnsweredClosed) {
  std::atomic<bool> ran{false};
  CallResult queued = CallResult::Done;
  std::thread caller([&] { queued = window.RunOnWindowThread([&] { ran = true; }, 60s); });
  ASSERT_TRUE(WaitForPostedMessage());  // the call is queued
  ::DestroyWindow(window.Handle());
  caller.join();
  EXPECT_EQ(queued, CallResult::Closed);
  EXPECT_FALSE(ran);
  CallResult after = CallResult::Done;
  std::thread again([&] { after = window.RunOnWindowThread([&] { ran = true; }, 1s); });
  again.join();
  EXPECT_EQ(after, CallResult::Closed);
  EXPECT_FALSE(ran);
}

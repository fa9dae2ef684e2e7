// The lexicon window's two ways in, in this process against the real (Wine)
// system: WM_COPYDATA requests from a player's window on one thread, and
// service calls from another, as the web server's threads make them. They
// take turns on the service and build one report.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LexiconWindow.h"
#include "PlayerClient.h"
#include "StarterContext.h"
#include "TestSupport.h"
#include "lexicon/LexiconProtocol.h"
#include "lexicon/ReportArchive.h"
#include "zip/ZipReader.h"

using namespace qrvl;
using namespace qrvl::starter;
using namespace std::chrono_literals;
using qrvl::simulator::PlayerClient;
using qrvl::test::TempFolder;
using qrvl::test::WriteFile;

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
  // A web request, as the server's threads make it.
  CallResult AskWeb(const std::string& text, lexicon::ServiceReply& reply, std::chrono::milliseconds bound = 30s) {
    return window.TakeServiceTurn([&] { reply = window.Service().Ask(text, lexicon::RequestOrigin::Web); }, bound);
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

// The classic player's requests are answered while it holds the turn: no web
// call runs while a reply is being delivered, and both build one report.
TEST_F(TransportWorld, WebCallsAndWindowMessagesTakeTurnsAndBuildOneReport) {
  constexpr int kEach = 40;
  std::atomic<int> finished{0};
  std::atomic<int> webOk{0}, classicOk{0}, overlaps{0};
  std::atomic<bool> inWebCall{false};
  HWND lexicon = window.Handle();

  std::thread classic([&] {
    PlayerClient player;
    // Runs inside the starter's send of the reply, the turn held.
    player.OnReceive = [&](const std::string&) {
      if (inWebCall) ++overlaps;
    };
    if (player.Ask(lexicon, "0\tI\tpupil\tlesson\t" + player.Number()) == "OK") {
      for (int i = 0; i < kEach; ++i)
        if (player.Ask(lexicon, "0\tR\tclassic" + std::to_string(i) + "\tc") == "OK") ++classicOk;
    }
    ++finished;
  });
  std::thread web([&] {
    for (int i = 0; i < kEach; ++i) {
      lexicon::ServiceReply reply;
      const CallResult r = window.TakeServiceTurn(
          [&] {
            inWebCall = true;
            // "I" with the same keys may come before or after the classic one.
            if (i == 0) reply = window.Service().Ask("0\tI\tpupil\tlesson", lexicon::RequestOrigin::Web);
            if (!reply.Value || *reply.Value == "OK")
              reply = window.Service().Ask("0\tR\tweb" + std::to_string(i) + "\tw", lexicon::RequestOrigin::Web);
            inWebCall = false;
          },
          30s);
      if (r == CallResult::Done && reply.Value == "OK") ++webOk;
    }
    ++finished;
  });
  const bool done = PumpUntil([&] { return finished == 2; });
  classic.join();
  web.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(classicOk, kEach);
  EXPECT_EQ(webOk, kEach);
  EXPECT_EQ(overlaps, 0);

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

// A request the player sends from its reply handler is served inside the
// first one's reply, on the same thread, and sees the first one done, while
// web calls keep asking for the turn.
TEST_F(TransportWorld, ANestedRequestSeesTheEarlierOneDoneWhileWebCallsWait) {
  std::atomic<bool> finished{false}, stopWeb{false};
  std::optional<std::string> nestedList;
  std::optional<std::string> added;
  std::atomic<int> webCalls{0};
  HWND lexicon = window.Handle();
  std::thread classic([&] {
    PlayerClient player;
    bool armed = false;
    player.OnReceive = [&](const std::string& text) {
      if (text == "OK" && armed) {
        armed = false;
        nestedList = player.Ask(lexicon, "0\tL\tx\tx");
      }
    };
    if (player.Ask(lexicon, "0\tI\tpupil\tlesson\t" + player.Number()) == "OK") {
      armed = true;  // the reply to the "R" brings the nested "L"
      added = player.Ask(lexicon, "0\tR\thuis\thouse");
    }
    finished = true;
  });
  std::thread web([&] {
    while (!stopWeb) {
      lexicon::ServiceReply reply;
      if (AskWeb("0\tT\t \thuis", reply, 100ms) == CallResult::Done) ++webCalls;
    }
  });
  const bool done = PumpUntil([&] { return finished.load(); });
  stopWeb = true;
  classic.join();
  web.join();
  ASSERT_TRUE(done) << "the nested request did not come through";
  EXPECT_EQ(added, "OK");
  EXPECT_EQ(nestedList, "\"huis\thouse\"");
  EXPECT_GT(webCalls, 0);
}

// The end of a classic playback that a web call brings about reaches the
// player from the window's thread once the web call gave the turn back (a
// send from the web call's own thread would hold the turn until the player's
// answer, which needs the turn, gave up), and the player's answer is served.
TEST_F(TransportWorld, AnEofAWebCallCausesReachesTheClassicPlayerWhoseAnswerIsServed) {
  TempFolder folder;
  const std::string file = folder / "sound.mp3";
  WriteFile(file, "x");
  std::atomic<bool> started{false}, answered{false}, stop{false}, turnFreeAtEof{false};
  std::vector<std::string> nested;
  HWND lexicon = window.Handle();
  std::thread classic([&] {
    PlayerClient player;
    player.OnReceive = [&](const std::string& text) {
      if (text == "EOF") {
        // Well below the 5 s that a send to the player may take.
        turnFreeAtEof = window.TakeServiceTurn([] {}, 2s) == CallResult::Done;
        nested = player.Send(lexicon, "0\tT\t \tleeg");
        answered = true;
      }
    };
    started = player.Ask(lexicon, player.Number() + "\t3\tSTART\t" + file) == "OK";
    player.PumpUntil([&] { return stop.load(); }, 60s);
  });
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  lexicon::ServiceReply stopped;
  CallResult r = CallResult::TimedOut;
  std::thread web([&] { r = AskWeb("0\t3\tSTOP\tx", stopped); });
  const bool done = PumpUntil([&] { return answered.load(); });
  web.join();
  stop = true;
  classic.join();
  EXPECT_EQ(r, CallResult::Done);
  ASSERT_TRUE(done) << "the player got no EOF";
  EXPECT_TRUE(turnFreeAtEof);
  // This world has no lexicon table: the lookup's answer is "*".
  EXPECT_EQ(nested, std::vector<std::string>{"*"});
}

TEST_F(TransportWorld, ACallThatCannotTakeTheTurnInTimeNeverRuns) {
  // Another thread holds the turn until it is let go.
  std::atomic<bool> holding{false}, letGo{false};
  std::thread holder([&] {
    (void)window.TakeServiceTurn(
        [&] {
          holding = true;
          while (!letGo) std::this_thread::sleep_for(1ms);
        },
        30s);
  });
  while (!holding) std::this_thread::sleep_for(1ms);
  std::atomic<bool> lateRan{false};
  CallResult late = CallResult::Done;
  std::thread caller([&] { late = window.TakeServiceTurn([&] { lateRan = true; }, 200ms); });
  caller.join();
  EXPECT_EQ(late, CallResult::TimedOut);
  EXPECT_FALSE(lateRan);
  letGo = true;
  holder.join();
  // Free again: a later call runs, on the caller's own thread.
  DWORD ranOn = 0, caller2 = 0;
  CallResult later = CallResult::TimedOut;
  std::thread second([&] {
    caller2 = ::GetCurrentThreadId();
    later = window.TakeServiceTurn([&] { ranOn = ::GetCurrentThreadId(); }, 30s);
  });
  second.join();
  EXPECT_EQ(later, CallResult::Done);
  EXPECT_EQ(ranOn, caller2);
  // A call made while this thread holds the turn runs at once.
  bool inner = false;
  EXPECT_EQ(window.TakeServiceTurn(
                [&] { EXPECT_EQ(window.TakeServiceTurn([&] { inner = true; }, 0ms), CallResult::Done); }, 0ms),
            CallResult::Done);
  EXPECT_TRUE(inner);
}

TEST_F(TransportWorld, CallsAfterTheWindowIsGoneAreAnsweredClosed) {
  ::DestroyWindow(window.Handle());
  std::atomic<bool> ran{false};
  CallResult after = CallResult::Done;
  std::thread again([&] { after = window.TakeServiceTurn([&] { ran = true; }, 1s); });
  again.join();
  EXPECT_EQ(after, CallResult::Closed);
  EXPECT_FALSE(ran);
}

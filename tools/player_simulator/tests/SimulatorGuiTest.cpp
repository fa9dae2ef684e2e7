// player_simulator.exe against a stand-in lexicon window in this process,
// whose answers the test chooses by the request's kind:
//   E  reply what follows the kind   N  no reply
//   2  the same, then "EOF" to the window NotifyHandle names
//   H  take longer than the simulator waits
//   L  reply nothing now; "late" to the requester a little later
//   C  reply "gone" when the window of the previous request no longer exists
#include <gtest/gtest.h>

#include <chrono>

#include "lexicon/LexiconProtocol.h"
#include "SimulatorScript.h"
#include "TestSupport.h"
#include "Window.h"

using namespace qrvl::test;
using qrvl::simulator::ShowText;

namespace {

class FakeLexiconWindow : public qrvl::win::Window {
 public:
  void Create() {
    RegisterWindowClass(qrvl::lexicon::kLexiconWindowClass, nullptr, nullptr);
    CreateHandle(qrvl::lexicon::kLexiconWindowClass, qrvl::lexicon::LexiconCaption().c_str(), WS_POPUP,
                 WS_EX_TOOLWINDOW, 0, 0, 0, 0);
  }
  std::vector<std::string> Requests;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      Request(reinterpret_cast<HWND>(wParam), std::string(static_cast<const char*>(cds->lpData), cds->cbData));
      return 0;
    }
    if (msg == WM_TIMER) {
      ::KillTimer(Handle(), 1);
      Send(lateTarget_, "late");
      return 0;
    }
    return Window::HandleMessage(msg, wParam, lParam);
  }

 private:
  HWND previous_ = nullptr;
  HWND lateTarget_ = nullptr;

  void Send(HWND target, const std::string& text) {
    COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
    DWORD_PTR r = 0;
    ::SendMessageTimeoutA(target, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&cds),
                          SMTO_NORMAL, 5000, &r);
  }

  void Request(HWND from, const std::string& text) {
    Requests.push_back(text);
    std::vector<std::string> f;
    for (size_t start = 0;;) {
      const size_t tab = text.find('\t', start);
      f.push_back(text.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    const std::string kind = f.size() > 1 ? f[1] : "";
    const std::string rest = f.size() > 2 ? text.substr(f[0].size() + f[1].size() + 2) : "";
    if (kind == "E" || kind == "2") Send(from, rest);
    if (kind == "2") Send(reinterpret_cast<HWND>(std::stoull(f[0])), "EOF");
    if (kind == "H") ::Sleep(1500);  // a peer that hangs
    if (kind == "L") {
      lateTarget_ = from;
      ::SetTimer(Handle(), 1, 100, nullptr);
    }
    if (kind == "C") Send(from, previous_ && !::IsWindow(previous_) && previous_ != from ? "gone" : "still there");
    previous_ = from;
  }
};

class SimulatorWorld : public ::testing::Test {
 protected:
  // Runs the simulator on the script while this thread answers for the
  // lexicon window; its exit code, or nothing when it did not end in time.
  std::optional<DWORD> Run(const std::vector<std::string>& script, const std::string& options = "--timeout 2000") {
    std::string content;
    for (const std::string& line : script) content += line + "\r\n";
    WriteFile(folder_ / "script.txt", content);
    ChildProcess simulator(
        PathFromEnvironment("QRVL_PLAYER_SIMULATOR"),
        options + " --output \"" + (folder_ / "out.txt") + "\" --script \"" + (folder_ / "script.txt") + "\"");
    WaitUntil([&] {
      MSG msg;
      while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
      return !simulator.Running();
    });
    return simulator.WaitForExit(std::chrono::milliseconds(0));
  }
  std::vector<std::string> Output() const { return ReadLines(folder_ / "out.txt"); }
  // The output lines other than the echo of what was sent.
  std::vector<std::string> Answers() const {
    std::vector<std::string> answers;
    for (const std::string& line : Output())
      if (line.rfind("send: ", 0) != 0) answers.push_back(line);
    return answers;
  }

  TempFolder folder_;
  FakeLexiconWindow lexicon_;
};

}  // namespace

TEST_F(SimulatorWorld, PrintsRepliesNoticesAndSilenceInOrder) {
  lexicon_.Create();
  EXPECT_EQ(Run({"0\tE\thello", "expect hello", "{window}\t2\tOK", "expect OK",
                 "expect-notice EOF",  // "EOF" comes inside the request
                 "0\tN\tx\tx", "expect-no-reply", "0\tL\tx\tx", "expect-no-reply",
                 "expect-notice late",                                          // comes later, while it waits
                 "0\\tE\\ttab\\there\\\\\\x01\\xE9", "expect-prefix tab\\t"}),  // written with escapes
            0u);
  EXPECT_EQ(Answers(), (std::vector<std::string>{"reply: hello", "reply: OK", "notice: EOF", "no reply", "no reply",
                                                 "notice: late", "reply: tab\\there\\\\\\x01\xE9"}));
  ASSERT_EQ(lexicon_.Requests.size(), 5u);
  EXPECT_EQ(lexicon_.Requests[4], "0\tE\ttab\there\\\x01\xE9") << "the bytes as written";
}

TEST_F(SimulatorWorld, FailedExpectationEndsTheRunWithCode1) {
  lexicon_.Create();
  EXPECT_EQ(Run({"0\tE\thello", "expect bye", "0\tE\tnever sent"}), 1u);
  EXPECT_EQ(lexicon_.Requests.size(), 1u);
  EXPECT_TRUE(Contains(Output(), "player_simulator: expected the reply \"bye\", got \"hello\"")) << Output().back();
  EXPECT_EQ(Run({"0\tN\tx\tx", "expect-notice EOF"}, "--timeout 200"), 1u);
  EXPECT_TRUE(Contains(Output(), "player_simulator: expected the notice \"EOF\", got none within 200 ms"));
}

TEST_F(SimulatorWorld, ClosedWindowIsGoneAndANewOneTakesTheReplies) {
  lexicon_.Create();
  EXPECT_EQ(Run({"0\tE\tfirst", "close-window", "0\tC\tx\tx", "expect gone", "0\tE\tsecond", "expect second"}), 0u)
      << Output().back();
}

TEST_F(SimulatorWorld, HangingStarterEndsTheRunWithCode4) {
  lexicon_.Create();
  EXPECT_EQ(Run({"0\tH\tx\tx", "0\tE\tnever sent\tx"}, "--timeout 300"), 4u);
  EXPECT_EQ(lexicon_.Requests.size(), 1u);
  EXPECT_TRUE(Contains(Output(),
                       "player_simulator: the request was not delivered: the starter did not take it "
                       "within 300 ms (is it busy or hung?)"))
      << Output().back();
}

TEST_F(SimulatorWorld, MissingLexiconWindowAndWrongScriptsHaveTheirCodes) {
  EXPECT_EQ(Run({"0\tE\tx"}), 3u) << "no lexicon window";
  EXPECT_TRUE(
      Contains(Output(), "player_simulator: the lexicon window was not found: is the course's Start.exe running?"));
  lexicon_.Create();
  EXPECT_EQ(Run({"0\tE\tx", "wait soon"}), 2u);
  EXPECT_TRUE(lexicon_.Requests.empty()) << "a wrong script sends nothing";
  ASSERT_FALSE(Output().empty());
  EXPECT_NE(Output()[0].find("script.txt:2: wait takes milliseconds"), std::string::npos) << Output()[0];
  EXPECT_EQ(Run({"0\tE\tx"}, "--timeout 0"), 2u);
}

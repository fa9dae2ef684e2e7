// A second start while the first starter serves the player: the second
// process must end before it makes any window (a lexicon window of its own
// could be found by the player and take its requests) and before it checks
// the player components (it would rewrite the control the first instance's
// browser has loaded). The first instance goes on as if nothing happened.
#include <gtest/gtest.h>

#include <chrono>

#include "ComponentFiles.h"
#include "Files.h"
#include "Handles.h"
#include "lexicon/LexiconProtocol.h"
#include "PlayerClient.h"
#include "StarterWorld.h"

using namespace qrvl::test;
using namespace qrvl::simulator;

namespace {

// Lookups and stores with every reply checked; slow enough (a pause between
// rounds) that the second starts land in the middle of the session.
std::string SessionScript(int rounds, const std::string& source) {
  std::string s = "0\\tI\\tsecond\\tstart\\t{window}\nexpect OK\n";
  for (int k = 0; k < rounds; ++k) {
    s += "0\\tT\\t \\thuis\nexpect 8\\t9\\t18\\twav\\thet huisthe housede huizen (plural)\n";
    s += "write " + ScriptEscaped(source) + "\\tresult " + std::to_string(k) + "\n";
    s += "0\\tS\\tround\\t" + ScriptEscaped(source) + "\nexpect OK\n";
    s += "wait 50\n";
  }
  return s;
}

// Every window of the lexicon class on the desktop, whoever made it.
std::vector<HWND> LexiconWindows() {
  std::vector<HWND> found;
  HWND w = nullptr;
  while ((w = ::FindWindowExA(nullptr, w, qrvl::lexicon::kLexiconWindowClass, nullptr)) != nullptr) found.push_back(w);
  return found;
}

// Started without waiting for its input to go idle (ChildProcess waits for
// that, which a second start that ends at once never reaches), so that its
// whole life can be watched.
qrvl::win::UniqueHandle StartUnwatched(const std::string& exe, const std::string& folder, DWORD& pid) {
  std::string cmd = "\"" + exe + "\"";
  STARTUPINFOA si{sizeof(si)};
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &info))
    throw std::runtime_error("cannot start " + exe);
  ::CloseHandle(info.hThread);
  pid = info.dwProcessId;
  return qrvl::win::UniqueHandle(info.hProcess);
}

}  // namespace

TEST_F(StarterWorld, SecondStartEndsBeforeMakingAnyWindowAndTheFirstServesOn) {
  MakeCourse();
  const std::string exe = Exe();
  ChildProcess first(exe, "", world_.Path());
  ASSERT_NE(WaitForWindow(first.Id(), kMainClass), nullptr);
  HWND lexicon = WaitForLexiconWindow();
  ASSERT_NE(lexicon, nullptr);

  const std::string script = world_ / "session.txt";
  const std::string output = world_ / "session.out";
  constexpr int kRounds = 40;
  WriteFile(script, SessionScript(kRounds, world_ / "result.txt"));
  // A browser that appears after the first start: a component check in a
  // second process would install the plug-in into it.
  TempFolder browser;
  ASSERT_TRUE(qrvl::library::ForceDirectories(browser / "Plugins"));
  struct Cleanup {
    ~Cleanup() { ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\mozilla.org"); }
  } cleanup;
  SetInstallDirectory("SOFTWARE\\mozilla.org\\Mozilla\\1.7", browser.Path());

  ChildProcess player(PathFromEnvironment("QRVL_PLAYER_SIMULATOR"),
                      "--stats --timeout 20000 --script \"" + script + "\" --output \"" + output + "\"");

  int secondStarts = 0;
  while (player.Running() && secondStarts < 25) {
    DWORD pid = 0;
    const qrvl::win::UniqueHandle second = StartUnwatched(exe, world_.Path(), pid);
    ++secondStarts;
    bool ownWindow = false;
    bool secondLexicon = false;
    // Watched without a pause for as long as the second process lives: its
    // windows would exist only for the moments of its start-up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      ownWindow = ownWindow || !TopLevelWindows(pid).empty();
      secondLexicon = secondLexicon || LexiconWindows().size() > 1;
      ended = ::WaitForSingleObject(second.Get(), 0) == WAIT_OBJECT_0;
    }
    ASSERT_TRUE(ended) << "second start " << secondStarts << " did not end";
    DWORD exitCode = 1;
    EXPECT_TRUE(::GetExitCodeProcess(second.Get(), &exitCode) && exitCode == 0) << exitCode;
    EXPECT_FALSE(ownWindow) << "second start " << secondStarts << " made a window";
    EXPECT_FALSE(secondLexicon) << "second start " << secondStarts << " made a lexicon window";
  }
  EXPECT_GE(secondStarts, 3) << "the session ended before the second starts could overlap it";

  const std::optional<DWORD> code = player.WaitForExit(std::chrono::minutes(5));
  const std::string log = ReadFileText(output);
  ASSERT_TRUE(code.has_value());
  // Exit 0 with --stats: every expectation held, no reply lost, doubled or astray.
  EXPECT_EQ(*code, 0u) << log;
  EXPECT_NE(log.find("stats: requests " + std::to_string(2 * kRounds + 1) + ","), std::string::npos) << log;
  EXPECT_TRUE(first.Running());
  EXPECT_FALSE(qrvl::win::FileExists(browser / "Plugins\\NPQRVL32.dll")) << "a second start checked the components";
  ASSERT_EQ(LexiconWindows(), std::vector<HWND>{lexicon});

  PlayerClient client;
  if (const std::optional<std::string> archive = client.Ask(lexicon, "0\tV\tx\tx")) ::DeleteFileA(archive->c_str());
  first.Kill();
}

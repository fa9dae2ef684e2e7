// A course with a web player and Start.exe on it, for the loopback HTTP test
// run from the Linux side (web_player_test.py) and the web bench: the demo
// course with the marker and a page, a stand-in browser registered as the
// program for .html, and a click on the practice item. Then it writes what
// the Linux side needs to FOLDER\ready.txt and keeps the starter running
// until FOLDER\done.txt appears (or 20 minutes pass).
//
//   web_player_world.exe FOLDER
//
// ready.txt, one value a line: the address the redirect file leads to, the
// redirect file, the stand-in browser's command line, the course folder, a
// file beside the course folder that no address may reach, and the player's
// temporary folder, where 1,000 redirect files and 1,000 web media of older
// runs were left before the start, and the short name of Web\practice.html.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <regex>
#include <string>

#include "PlayerClient.h"
#include "WebPlayerWorld.h"

using namespace qrvl::test;
using namespace qrvl::simulator;

namespace {

constexpr int kOlderRunsFiles = 1000;

int Fail(const std::string& what) {
  std::fprintf(stderr, "web_player_world: %s\n", what.c_str());
  return 1;
}

// Not a test case: run from main, with the shared folder named on the command line.
class WebPlayerHttpWorld : public WebPlayerWorld {
 public:
  void TestBody() override {}

  int Run(const std::string& folder) {
    exchange_ = SignalFolder(folder);
    MakeCourse();
    WriteFile(InCourse("\\WebPlayer.ini"), "[WebPlayer]\r\nPractice=Web/practice.html\r\n");
    ::CreateDirectoryA(InCourse("\\Web").c_str(), nullptr);
    WriteFile(InCourse("\\Web\\practice.html"), "<!DOCTYPE html><title>Practice</title><p>web practice</p>");
    const std::string outside = world_.Path() + "_outside.txt";
    WriteFile(outside, "outside-secret");
    const BrowserForPages browser = InstallBrowserForPages();
    const std::string temp = LeaveOlderRunsFiles();

    if (!OpenPractice()) return Fail("practice was not opened from the menu");
    const std::string line = BrowserCommandLine();
    const std::string redirect = OpenedFile();
    if (!std::regex_search(redirect, std::regex("~open[0-9a-f]{16}\\.html$")))
      return Fail("no redirect file in: " + line);
    const std::string page = ReadFileText(redirect);
    const std::string url =
        Group1(page, std::regex("url=(http://127\\.0\\.0\\.1:[0-9]+/auth\\?token=[0-9a-f]{32}&next=[^\"]+)\""));
    if (url.empty()) return Fail("no address in the redirect file: " + page);

    exchange_.Signal("ready.txt", url + "\n" + redirect + "\n" + line + "\n" + world_.Path() + "\n" + outside + "\n" +
                                      temp + "\n" + ShortName(InCourse("\\Web\\practice.html")) + "\n");
    exchange_.AwaitSignal("done.txt", std::chrono::minutes(20));
    ::DeleteFileA(outside.c_str());
    return 0;
  }

 private:
  // Redirect files and web media as older runs left them, for the starter to remove at its start.
  static std::string LeaveOlderRunsFiles() {
    const std::string temp = PlayerTempFolder();
    ::CreateDirectoryA(temp.c_str(), nullptr);
    for (int n = 0; n < kOlderRunsFiles; ++n) {
      WriteFile(temp + "\\~open" + std::to_string(n) + ".html", "an older run's sign-in");
      WriteFile(temp + "\\~qweb" + std::to_string(n) + ".wav", "an older run's sound");
    }
    return temp;
  }
  // The file's other name on this file system (Wine makes one for every
  // long name), which must not serve it.
  static std::string ShortName(const std::string& path) {
    char shortPath[MAX_PATH] = {};
    ::GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    const std::string found(shortPath);
    return found.substr(found.find_last_of('\\') + 1);
  }
  static std::string Group1(const std::string& text, const std::regex& re) {
    std::smatch m;
    return std::regex_search(text, m, re) ? m[1].str() : std::string();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_player_world FOLDER\n");
    return 2;
  }
  try {
    WebPlayerHttpWorld world;
    return world.Run(argv[1]);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

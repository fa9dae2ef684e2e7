// A course with a web player and Start.exe on it, for the loopback HTTP test
// run from the Linux side (web_player_test.py): the demo course with the
// marker and a page, a stand-in browser registered as the program for .html,
// and a click on the practice item. Then it writes what the Linux side needs
// to FOLDER\ready.txt and keeps the starter running until FOLDER\done.txt
// appears (or 20 minutes pass).
//
//   web_player_world.exe FOLDER
//
// ready.txt, one value a line: the address the redirect file leads to, the
// redirect file, the stand-in browser's command line, the course folder, a
// file beside the course folder that no address may reach, and the player's
// temporary folder, where 1,000 redirect files and 1,000 web media of older
// runs were left before the start, and the short name of Web\practice.html.
#include <windows.h>

#include <fstream>
#include <regex>
#include <string>

#include "PlayerClient.h"
#include "StarterWorld.h"
#include "TestSupport.h"

using namespace qrvl::test;

namespace {

constexpr int kOlderRunsFiles = 1000;

class WebPlayerWorld : public StarterWorld {
 public:
  void TestBody() override {}

  int Run(const std::string& folder) {
    MakeCourse();
    WriteText(InCourse("\\WebPlayer.ini"), "[WebPlayer]\r\nPractice=Web/practice.html\r\n");
    ::CreateDirectoryA(InCourse("\\Web").c_str(), nullptr);
    WriteText(InCourse("\\Web\\practice.html"), "<!DOCTYPE html><title>Practice</title><p>web practice</p>");
    const std::string outside = world_.Path() + "_outside.txt";
    WriteText(outside, "outside-secret");

    const std::string browser = world_.Path() + "\\browser\\fake_browser.exe";
    ::CreateDirectoryA((world_.Path() + "\\browser").c_str(), nullptr);
    if (!::CopyFileA(PathFromEnvironment("QRVL_FAKE_BROWSER").c_str(), browser.c_str(), FALSE)) return Fail("browser");
    ScopedRegistryDefault html(HKEY_CLASSES_ROOT, ".html", "QrvlTest.Page");
    ScopedRegistryDefault open(HKEY_CLASSES_ROOT, "QrvlTest.Page\\shell\\open\\command", "\"" + browser + "\" \"%1\"");

    const std::string temp = PlayerTempFolder();
    ::CreateDirectoryA(temp.c_str(), nullptr);
    for (int n = 0; n < kOlderRunsFiles; ++n) {
      WriteText(temp + "\\~open" + std::to_string(n) + ".html", "an older run's sign-in");
      WriteText(temp + "\\~qweb" + std::to_string(n) + ".wav", "an older run's sound");
    }

    HWND main = RunStarter();
    if (!main) return Fail("no menu window");
    const std::string log = browser + ".log";
    // The start area, then the practice item, until the browser is started.
    ClickAt(main, 460, 295);
    const bool started = WaitUntil([&] {
      MovePointer(main, 75, 323);
      ClickAt(main, 75, 323);
      return WaitUntil([&] { return !ReadLines(log).empty(); }, std::chrono::seconds(2));
    });
    if (!started) return Fail("the browser was not started");
    const std::string line = ReadLines(log)[0];
    const std::string redirect = Group1(line, std::regex("\"([^\"]*~open[0-9a-f]{16}\\.html)\""));
    if (redirect.empty()) return Fail("no redirect file in: " + line);
    const std::string page = ReadFileText(redirect);
    const std::string url =
        Group1(page, std::regex("url=(http://127\\.0\\.0\\.1:[0-9]+/auth\\?token=[0-9a-f]{32}&next=[^\"]+)\""));
    if (url.empty()) return Fail("no address in the redirect file: " + page);

    std::ofstream ready(folder + "\\ready.tmp", std::ios::binary);
    // The page's other name on this file system (Wine makes one for every
    // long name), which must not serve it.
    char shortPath[MAX_PATH] = {};
    ::GetShortPathNameA(InCourse("\\Web\\practice.html").c_str(), shortPath, MAX_PATH);
    const std::string shortName = std::string(shortPath).substr(std::string(shortPath).find_last_of('\\') + 1);
    ready << url << "\n"
          << redirect << "\n"
          << line << "\n"
          << world_.Path() << "\n"
          << outside << "\n"
          << temp << "\n"
          << shortName << "\n";
    ready.close();
    ::MoveFileA((folder + "\\ready.tmp").c_str(), (folder + "\\ready.txt").c_str());
    WaitUntil([&] { return ::GetFileAttributesA((folder + "\\done.txt").c_str()) != INVALID_FILE_ATTRIBUTES; },
              std::chrono::minutes(20));
    ::DeleteFileA(outside.c_str());
    return 0;
  }

 private:
  static std::string Group1(const std::string& text, const std::regex& re) {
    std::smatch m;
    return std::regex_search(text, m, re) ? m[1].str() : std::string();
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  int Fail(const std::string& what) {
    std::fprintf(stderr, "web_player_world: %s\n", what.c_str());
    return 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_player_world FOLDER\n");
    return 2;
  }
  WebPlayerWorld world;
  return world.Run(argv[1]);
}

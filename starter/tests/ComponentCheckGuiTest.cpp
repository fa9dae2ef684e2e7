// Every start brings the player components up to date in the browsers found,
// before the menu shows.
#include <gtest/gtest.h>

#include "StarterWorld.h"
#include "Files.h"
#include "ComponentFiles.h"
#include "ComponentInstall.h"
#include "install/InstallRules.h"

using namespace qrvl::test;

namespace {

// The last-write time of a file, used to tell whether a later start rewrote it; the query's result
// is not checked.
FILETIME WriteTime(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  ::GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &d);
  return d.ftLastWriteTime;
}

// FILETIME has no equality operator, so both halves are compared.
bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Registry path of the ActiveX control's in-process server under HKEY_CLASSES_ROOT, which the test
// removes both before and after it runs.
const std::string kControlServerKey = "CLSID\\" + std::string(qrvl::install::kActiveXClassId) + "\\InprocServer32";


}  // namespace

TEST_F(StarterWorld, StartInstallsTheComponentsInEveryBrowserOnce) {
  MakeCourse();
  // Two fake browser installations in a temporary folder: one for Internet Explorer, and one
  // shared by Mozilla and Firefox.
  TempFolder browsers;
  const std::string ie = browsers / "IE";
  const std::string shared = browsers / "Mozilla";
  ASSERT_TRUE(qrvl::library::ForceDirectories(ie + "\\Plugins"));
  ASSERT_TRUE(qrvl::library::ForceDirectories(shared + "\\Plugins"));
  // A Netscape plug-in in Internet Explorer's plug-in folder, which the start must delete.
  WriteFile(ie + "\\Plugins\\NPQRVL32.dll", "a plug-in Internet Explorer must not use");
  // Points Internet Explorer's server registration at the fake folder, so the start looks for its
  // plug-ins there.
  ScopedRegistryDefault ieServer(HKEY_CLASSES_ROOT, std::string(qrvl::install::kInternetExplorerServerKey),
                                 "\"" + ie + "\\iexplore.exe\"");
  // Removes the Mozilla keys and the control registration when the test ends, also when an
  // assertion leaves it early.
  struct Cleanup {
    ~Cleanup() {
      ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\mozilla.org");
      ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox");
      ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kControlServerKey.c_str());
    }
  } cleanup;
  // A control registered elsewhere would be updated where it is: start from none.
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kControlServerKey.c_str());
  // Mozilla and Firefox installed into the same folder: one plug-in folder.
  SetInstallDirectory("SOFTWARE\\mozilla.org\\Mozilla\\1.7", shared);
  SetInstallDirectory("SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0", shared);

  const std::string exe = Exe();
  {
    // The start runs in the world's folder; its main window comes only after the component check,
    // and the block ends the child before the files are checked.
    ChildProcess start(exe, "", world_.Path());
    ASSERT_NE(WaitForWindow(start.Id(), kMainClass), nullptr);
  }
  const std::string ocx = ie + "\\Plugins\\QuorvelActiveX.ocx";
  const std::string plugin = shared + "\\Plugins\\NPQRVL32.dll";
  EXPECT_FALSE(qrvl::win::FileExists(ie + "\\Plugins\\NPQRVL32.dll")) << "the stray plug-in is deleted";
  // Both the control and the plug-in must carry the version the starter brings along.
  EXPECT_EQ(qrvl::library::GetFileVersionString(ocx, "ProductVersion"), qrvl::library::CarriedPluginVersion);
  EXPECT_EQ(qrvl::library::GetFileVersionString(plugin, "ProductVersion"), qrvl::library::CarriedPluginVersion);
  // The control's registration must point into Internet Explorer's plug-in folder.
  EXPECT_TRUE(qrvl::install::SameFolder(
      qrvl::library::GetRegisteredServerPath(std::string(qrvl::install::kActiveXClassId)), ocx));

  // A second start finds everything current and writes nothing.
  const FILETIME ocxTime = WriteTime(ocx), pluginTime = WriteTime(plugin);
  {
    // A second run in the same world; unchanged write times show that it copied nothing.
    ChildProcess start(exe, "", world_.Path());
    ASSERT_NE(WaitForWindow(start.Id(), kMainClass), nullptr);
  }
  EXPECT_TRUE(SameTime(WriteTime(ocx), ocxTime));
  EXPECT_TRUE(SameTime(WriteTime(plugin), pluginTime));
}

// Without the practice start page and with no default value for Internet Explorer's server key,
// the start reports that no browser was found, yet still goes on to the menu.
TEST_F(StarterWorld, NoBrowserAtAllIsReportedWithLines3And4) {
  MakeCourse();
  ASSERT_TRUE(::DeleteFileA(InCourse(qrvl::startup::kPracticeStartPage).c_str()));  // nothing to find a program for
  ScopedRegistryDefault ieServer(HKEY_CLASSES_ROOT, std::string(qrvl::install::kInternetExplorerServerKey),
                                 std::nullopt);
  ChildProcess start(Exe(), "", world_.Path());
  HWND box = WaitForWindow(start.Id(), kDialogClass);
  ASSERT_NE(box, nullptr);
  auto [caption, texts] = AnswerMessageBox(box);
  const std::string expected =
      "No browser with a plug-in folder was found.\r\n\r\nPlease install a web browser and start the course again.";
  // The message may come with CRLF or bare LF line breaks, so either form is accepted; the first
  // text is printed on failure.
  EXPECT_TRUE(
      Contains(texts, expected) ||
      Contains(
          texts,
          "No browser with a plug-in folder was found.\n\nPlease install a web browser and start the course again."))
      << (texts.empty() ? "" : texts[0]);
  EXPECT_NE(WaitForWindow(start.Id(), kMainClass), nullptr) << "the menu still comes";
}

// QuorvelPlayerInstaller.exe as a user meets it, with browsers registered in
// the prefix's registry and their folders in a temporary place.
#include <gtest/gtest.h>

#include "Files.h"
#include "ComponentFiles.h"
#include "ComponentInstall.h"
#include "TestSupport.h"
#include "install/InstallRules.h"

using namespace qrvl::test;

namespace {

// Start waits for a window of class TMainForm with this caption.
constexpr const char* kMainCaption = "Quorvel Player Installation";
const std::string kIeServer(qrvl::install::kInternetExplorerServerKey);
// This key is deleted in SetUp and TearDown, so each test starts with no ActiveX control
// registered.
const std::string kControlServerKey = "CLSID\\" + std::string(qrvl::install::kActiveXClassId) + "\\InprocServer32";

// Read as wide text: across processes the system hands a list's strings over in Unicode.
std::string ListText(HWND lb, int i) {
  // The list's strings are read back in wide characters; the 2048-byte narrow buffer leaves room
  // for two bytes a character in a multibyte code page.
  wchar_t text[1024] = {};
  ::SendMessageW(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  char narrow[2048] = {};
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

// Each test gets two browsers under a temporary folder: IE, found through the default value of the
// Internet Explorer server key, and Mozilla, found through its install directory under the Mozilla
// 1.7 key.
class InstallerWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ie_ = browsers_ / "IE";
    moz_ = browsers_ / "Moz";
    // Mozilla's plug-in folder exists beforehand; IE's exists only when a test makes it, and the
    // first test checks that the installer makes it.
    ASSERT_TRUE(qrvl::library::ForceDirectories(moz_ + "\\Plugins"));
    // The default value is the quoted path of iexplore.exe inside the IE folder, from which the
    // installer takes ie_ plus Plugins.
    ieServer_ = std::make_unique<ScopedRegistryDefault>(HKEY_CLASSES_ROOT, kIeServer, "\"" + ie_ + "\\iexplore.exe\"");
    SetInstallDirectory("SOFTWARE\\mozilla.org\\Mozilla\\1.7", moz_);
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kControlServerKey.c_str());
  }
  // The whole mozilla.org tree goes, not just the 1.7 key set in SetUp.
  void TearDown() override {
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\mozilla.org");
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kControlServerKey.c_str());
  }
  // The exe defaults to the path in QRVL_INSTALLER_EXE; the damaged-archive test passes its own
  // copy. When no main window appears, list_ is left as it was, so callers check main first.
  HWND Start(const std::string& exe = PathFromEnvironment("QRVL_INSTALLER_EXE")) {
    installer_ = std::make_unique<ChildProcess>(exe);
    HWND main = WaitForWindow(installer_->Id(), "TMainForm", kMainCaption);
    if (main) list_ = FindChild(main, "ListBox", nullptr);
    return main;
  }
  HWND WaitForDialog(const char* cls) { return WaitForWindow(installer_->Id(), cls); }
  static std::vector<std::string> Texts(HWND dialog) { return ChildTexts(dialog, "Static"); }
  // Selects the item and sends Space; item data 0 means unchecked, so the wait ends only once the
  // installer reports the item unchecked.
  void Uncheck(int index) {
    ::SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostKey(list_, VK_SPACE);
    ASSERT_TRUE(WaitUntil([&] { return ::SendMessageA(list_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 0; }));
  }

  TempFolder browsers_;
  std::string ie_, moz_;
  std::unique_ptr<ScopedRegistryDefault> ieServer_;
  std::unique_ptr<ChildProcess> installer_;
  HWND list_ = nullptr;
};

// Returning TRUE lets the enumeration go on, so every language of the resource is collected.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

// A copy of the installer in `folder` whose plug-in archive (resource 1) is no
// archive at all, as in a damaged or badly built program.
std::string InstallerWithDamagedPluginArchive(const std::string& folder) {
  const std::string copy = folder + "\\QuorvelPlayerInstaller.exe";
  // An empty string stands for any failure; the test asserts that the path is not empty.
  if (!::CopyFileA(PathFromEnvironment("QRVL_INSTALLER_EXE").c_str(), copy.c_str(), FALSE)) return {};
  std::vector<WORD> languages;
  // Languages are read from the untouched copy, so each language version of resource 1 is replaced
  // rather than a new one added beside it.
  if (HMODULE original = ::LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
    ::EnumResourceLanguagesA(original, MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(1), CollectLanguage,
                             reinterpret_cast<LONG_PTR>(&languages));
    ::FreeLibrary(original);
  }
  static char kNoArchive[] = "not a zip archive";
  HANDLE update = ::BeginUpdateResourceA(copy.c_str(), FALSE);
  // With no language found there is nothing to replace.
  if (!update || languages.empty()) return {};
  for (WORD language : languages)
    ::UpdateResourceA(update, MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(1), language, kNoArchive, sizeof kNoArchive - 1);
  if (!::EndUpdateResourceA(update, FALSE)) return {};
  HMODULE changed = ::LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!changed) return {};
  HRSRC plugin = ::FindResourceA(changed, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(10));
  // Checked by loading the copy again: resource 1 must now have the new size and resource 2 must
  // still be there, so only the plug-in archive changed.
  const bool replaced = plugin && ::SizeofResource(changed, plugin) == sizeof kNoArchive - 1 &&
                        ::FindResourceA(changed, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(10));
  ::FreeLibrary(changed);
  return replaced ? copy : std::string();
}

}  // namespace

TEST_F(InstallerWorld, ListsTheFoldersSortedAndCheckedOnADarkWindow) {
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(list_, nullptr);
  // Two items: IE first, then Mozilla, in the list's sorted order.
  ASSERT_EQ(::SendMessageA(list_, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ListText(list_, 0), ie_ + "\\Plugins");
  EXPECT_EQ(ListText(list_, 1), moz_ + "\\Plugins");
  // Item data 1 means checked; every item starts checked.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(::SendMessageA(list_, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), 1) << i;
  // IE's folder did not exist before Start, so the installer made it on its own.
  EXPECT_TRUE(qrvl::win::DirectoryExists(ie_ + "\\Plugins")) << "Internet Explorer's plug-in folder is made";
  EXPECT_TRUE(Contains(
      ChildTexts(main, "Static"),
      std::string("The Player Installer collected the location of your "
                  "Web-Browser plugin-directories. Press on \"Install\" in order to install the player component(s) "
                  "in the corresponding directories.")));
  RECT client;
  ::GetClientRect(main, &client);
  EXPECT_EQ(client.right, 415);
  EXPECT_EQ(client.bottom, 246);
  // The background between the panels is the skin's dark grey.
  Pixels shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = CaptureClient(main);
    // The point lies between the panels. 0x2D2D2D is RGB(45, 45, 45), the Window Background
    // fallback, and with three equal channels the test holds in either byte order. WaitUntil
    // retries because the first paint may come after the window appears.
    return shown.At(2, 120) == 0x2D2D2D;
  })) << std::hex
      << shown.At(2, 120);
}

TEST_F(InstallerWorld, NothingCheckedAsksForASelection) {
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  // Both items unchecked, so the install has nothing to do.
  Uncheck(0);
  Uncheck(1);
  ClickButton(FindChild(main, "Button", "Install"));
  HWND box = WaitForDialog("TSvSkinErrorForm");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), "Error...");
  EXPECT_TRUE(Contains(Texts(box), "Please select an item !"));
  // Esc reaches the dialog as IDCANCEL, which closes it like OK.
  PostKey(FindChild(box, "Button", "OK"), VK_ESCAPE);  // Esc closes the dialog
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));
  // No file was written for the unchecked Mozilla folder.
  EXPECT_FALSE(qrvl::win::FileExists(moz_ + "\\Plugins\\NPQRVL32.dll"));
  EXPECT_TRUE(installer_->Running());
}

TEST_F(InstallerWorld, NewerControlGivesExactlyOneMessageAndTheWindowStays) {
  // A newer control already sits in IE's folder before the installer starts.
  ASSERT_TRUE(qrvl::library::ForceDirectories(ie_ + "\\Plugins"));
  ASSERT_TRUE(::CopyFileA(PathFromEnvironment("QRVL_NEWER_OCX").c_str(),
                          (ie_ + "\\Plugins\\QuorvelActiveX.ocx").c_str(), FALSE));
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  Uncheck(1);                 // only Internet Explorer
  // The list has the focus, and IsDialogMessage in the message loop turns Enter into the Install
  // button.
  PostKey(list_, VK_RETURN);  // Enter presses "Install"
  HWND box = WaitForDialog("TSvSkinErrorForm");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Contains(
      Texts(box), "Installed ActiveX for Internet Explorer is newer than the version you are trying to install !"));
  ClickButton(FindChild(box, "Button", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return TopLevelWindows(installer_->Id(), "TSvSkinErrorForm", true).empty(); }));
  EXPECT_TRUE(::IsWindowVisible(main));
  EXPECT_TRUE(installer_->Running());
  // Item 1, unchecked before the failed install, is still unchecked after it.
  EXPECT_EQ(::SendMessageA(list_, LB_GETITEMDATA, 1, 0), 0) << "the checked states stay";
}

TEST_F(InstallerWorld, CleanInstallEndsWithTheSuccessMessage) {
  ASSERT_TRUE(qrvl::library::ForceDirectories(ie_ + "\\Plugins"));
  // A Netscape-style plug-in left in IE's folder, to be deleted by the install.
  WriteFile(ie_ + "\\Plugins\\NPQRVL32.dll", "stray");
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  ClickButton(FindChild(main, "Button", "Install"));
  HWND box = WaitForDialog("TSvSkinInfoForm");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), "Info...");
  EXPECT_TRUE(Contains(Texts(box), "Quorvel Player installed."));
  // By the time the success message shows, the main window is already hidden.
  EXPECT_FALSE(::IsWindowVisible(main)) << "the main window is hidden first";
  // Both folders get files carrying the installer's own plug-in version.
  EXPECT_EQ(qrvl::library::GetFileVersionString(ie_ + "\\Plugins\\QuorvelActiveX.ocx", "ProductVersion"),
            qrvl::library::CarriedPluginVersion);
  EXPECT_EQ(qrvl::library::GetFileVersionString(moz_ + "\\Plugins\\NPQRVL32.dll", "ProductVersion"),
            qrvl::library::CarriedPluginVersion);
  EXPECT_FALSE(qrvl::win::FileExists(ie_ + "\\Plugins\\NPQRVL32.dll")) << "the stray plug-in is deleted";
  ClickButton(FindChild(box, "Button", "OK"));
  // The installer exits with code 0 once the success message is closed.
  EXPECT_EQ(installer_->WaitForExit(kWindowTimeout), 0u);
}

TEST_F(InstallerWorld, StrayPluginStaysWhenInternetExplorerIsNotChecked) {
  ASSERT_TRUE(qrvl::library::ForceDirectories(ie_ + "\\Plugins"));
  WriteFile(ie_ + "\\Plugins\\NPQRVL32.dll", "stray");
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  Uncheck(0);
  ClickButton(FindChild(main, "Button", "Install"));
  HWND box = WaitForDialog("TSvSkinInfoForm");
  ASSERT_NE(box, nullptr);
  // With IE unchecked its folder is left alone: the stray file stays and no control is written.
  EXPECT_TRUE(qrvl::win::FileExists(ie_ + "\\Plugins\\NPQRVL32.dll"));
  EXPECT_FALSE(qrvl::win::FileExists(ie_ + "\\Plugins\\QuorvelActiveX.ocx"));
  ClickButton(FindChild(box, "Button", "OK"));
  EXPECT_EQ(installer_->WaitForExit(kWindowTimeout), 0u);
}

TEST_F(InstallerWorld, DamagedPluginArchiveSaysUndefinedErrorAndTheWindowStays) {
  TempFolder program;
  const std::string exe = InstallerWithDamagedPluginArchive(program.Path());
  ASSERT_FALSE(exe.empty()) << "could not make the installer with a damaged plug-in archive";
  HWND main = Start(exe);
  ASSERT_NE(main, nullptr);
  // Only Mozilla stays checked, so the damaged archive is what its install reads.
  Uncheck(0);  // Mozilla only: its call fails without a code of the table
  ClickButton(FindChild(main, "Button", "Install"));
  HWND box = WaitForDialog("TSvSkinErrorForm");
  ASSERT_NE(box, nullptr) << "a failed install must not pass in silence";
  EXPECT_EQ(WindowText(box), "Error...");
  EXPECT_TRUE(Contains(Texts(box), "Undefined error !"));
  ClickButton(FindChild(box, "Button", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return TopLevelWindows(installer_->Id(), "TSvSkinErrorForm", true).empty(); }));
  EXPECT_TRUE(::IsWindowVisible(main));
  EXPECT_TRUE(installer_->Running());
  // The failure shows only the error message, never the success message.
  EXPECT_TRUE(TopLevelWindows(installer_->Id(), "TSvSkinInfoForm").empty()) << "no success message";
  EXPECT_FALSE(qrvl::win::FileExists(moz_ + "\\Plugins\\NPQRVL32.dll"));
}

TEST_F(InstallerWorld, LongFolderFromTheRegistryIsListedAndServedWhole) {
  // Opera's folder is listed as registered, without a test that it exists, so
  // its length is whatever the registry holds.
  const std::string operaKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe";
  ScopedRegistryDefault opera(HKEY_LOCAL_MACHINE, operaKey, "C:\\Opera\\Opera.exe");
  // 3 + 300 + 1 + 300 = 604 characters; with the 16 of the Program and Plugins part the listed
  // folder is 620 long.
  const std::string operaPath = "C:\\" + std::string(300, 'o') + "\\" + std::string(300, 'p');
  SetRegistryString(HKEY_LOCAL_MACHINE, operaKey, "Path", operaPath);
  const std::string operaPlugins = operaPath + "\\Program\\Plugins";
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  // Opera adds a third item to IE and Mozilla.
  ASSERT_EQ(::SendMessageA(list_, LB_GETCOUNT, 0, 0), 3);
  // Only lengths are read from here: Wine's list box crashes when it is asked
  // for a text this long (one of 420 characters still works).
  int operaItems = 0;
  for (int i = 0; i < 3; ++i) {
    // The Opera item is found by its length alone; every other item is unchecked.
    if (::SendMessageA(list_, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) == static_cast<LRESULT>(operaPlugins.size()))
      ++operaItems;
    else
      Uncheck(i);
  }
  ASSERT_EQ(operaItems, 1) << "the whole folder is listed";
  // The install call is made for Opera only if the checked item's text is
  // the whole folder.
  ClickButton(FindChild(main, "Button", "Install"));
  HWND box = WaitForDialog("TSvSkinErrorForm");
  ASSERT_NE(box, nullptr);
  // The message names Opera, which shows that the install call got the whole 620-character folder.
  EXPECT_TRUE(Contains(Texts(box), "Insufficient directory rights to install the software for Opera !"));
  ClickButton(FindChild(box, "Button", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return TopLevelWindows(installer_->Id(), "TSvSkinErrorForm", true).empty(); }));
  EXPECT_TRUE(installer_->Running());
}

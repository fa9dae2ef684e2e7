// The starter's entry units against the real (Wine) system: drives, labels,
// files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "Application.h"
#include "Errors.h"
#include "lexicon/LexiconProtocol.h"
#include "MenuAccessible.h"
#include "Picture.h"
#include "StarterContext.h"
#include "StartupSequence.h"
#include "TestSupport.h"
#include "UiTexts.h"
#include "Volumes.h"
#include "startup/ContentPaths.h"

using namespace qrvl;
using namespace qrvl::starter;

namespace {

std::string Drive(const char* var) {
  const char* v = std::getenv(var);
  EXPECT_TRUE(v && *v) << var << " is not set (run the tests through ctest)";
  return v ? v : "";
}

}  // namespace

TEST(VolumeLabels, HarnessDrivesAreCdRomsWithTheirLabels) {
  EXPECT_EQ(::GetDriveTypeA((Drive("QRVL_CD_KNOWN") + "\\").c_str()), static_cast<UINT>(DRIVE_CDROM));
  // The root with or without its separator.
  EXPECT_EQ(win::ReadVolumeLabel(Drive("QRVL_CD_KNOWN")).Label, "qv_frans1");
  EXPECT_EQ(win::ReadVolumeLabel(Drive("QRVL_CD_KNOWN") + "\\").Label, "qv_frans1");
  EXPECT_NE(::GetDriveTypeA((Drive("QRVL_HARD_DISK") + "\\").c_str()), static_cast<UINT>(DRIVE_CDROM));
}

// The content root's drive is read once: the label stays in the context for
// the layout profile, and decides whether the disc is a known one.
TEST(VolumeLabels, KnownLabelInLowerCaseIsAccepted) {
  struct Case {
    std::string Drive;
    bool IsCdRom;
    std::optional<std::string> Label;
    bool Known;
  };
  const Case cases[] = {
      {Drive("QRVL_CD_KNOWN"), true, "qv_frans1", true},
      {Drive("QRVL_CD_KNOWN_NO_PROFILE"), true, "QV_DEMO", true},
      {Drive("QRVL_CD_OTHER"), true, "OTHERDISC", false},
      {Drive("QRVL_CD_KNOWN") + "\\", true, std::nullopt, false},  // not letter and colon
      {Drive("QRVL_CD_KNOWN"), false, std::nullopt, false},        // not taken for a CD-ROM drive
  };
  for (const Case& c : cases) {
    StarterContext context;
    context.KnownCdLabel = !c.Known;
    NoteContentDrive(context, c.Drive, c.IsCdRom);
    EXPECT_EQ(context.CdLabel, c.Label) << c.Drive << " " << c.IsCdRom;
    EXPECT_EQ(context.KnownCdLabel, c.Known) << c.Drive << " " << c.IsCdRom;
  }
}

TEST(VolumeLabels, UnreadableVolumeIsAnUnknownDiscNotAnError) {
  // A sub-folder is no volume root, and a letter without a drive has no volume:
  // reading fails with the system's error ...
  const std::string sub = Drive("QRVL_CD_KNOWN") + "\\nosuchfolder";
  const win::VolumeLabel inSub = win::ReadVolumeLabel(sub);
  EXPECT_FALSE(inSub.Label.has_value());
  EXPECT_NE(inSub.Error, 0u);
  std::string unused;
  for (char c = 'k'; c <= 'q'; ++c) {
    const std::string root = std::string(1, c) + ":\\";
    if (::GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) {
      unused = std::string(1, c) + ":";
      break;
    }
  }
  ASSERT_FALSE(unused.empty());
  const win::VolumeLabel none = win::ReadVolumeLabel(unused);
  EXPECT_FALSE(none.Label.has_value());
  EXPECT_NE(none.Error, 0u) << "the system's error code goes with the failure";
  // ... and the known-disc test treats it as an unknown disc.
  StarterContext context;
  NoteContentDrive(context, unused, true);
  EXPECT_FALSE(context.KnownCdLabel);
  EXPECT_FALSE(context.CdLabel.has_value());
}

TEST(ContentCheckOnDisk, PracticePageDecidesTestOnly) {
  test::TempFolder world;
  test::CopyTree(test::PathFromEnvironment("QRVL_DEMO_COURSE"), world.Path());
  const StarterContext course{.ContentRoot = world.Path()};
  bool testOnly = false;
  EXPECT_TRUE(CheckContent(world.Path(), testOnly));
  EXPECT_FALSE(testOnly);

  ASSERT_TRUE(::DeleteFileA(course.ContentPath(startup::kPracticeStartPage).c_str()));
  EXPECT_TRUE(CheckContent(world.Path(), testOnly));
  EXPECT_TRUE(testOnly);

  testOnly = false;
  ASSERT_TRUE(::DeleteFileA(course.ContentPath(startup::kAboutPicture).c_str()));
  EXPECT_FALSE(CheckContent(world.Path(), testOnly));
  EXPECT_FALSE(testOnly);
}

TEST(UiTexts, MissingFileLeavesAnEmptyTable) {
  test::TempFolder world;
  test::CopyTree(test::PathFromEnvironment("QRVL_DEMO_COURSE"), world.Path());
  const StarterContext course{.ContentRoot = world.Path()};
  menu::UiTextTable texts;
  LoadUiTexts(course, texts);
  EXPECT_EQ(texts.Text(menu::UiLine::ConfirmationCaption), "Quorvel");
  EXPECT_EQ(texts.Text(18), "");

  ASSERT_TRUE(::DeleteFileA(course.ContentPath(startup::kUiTextFile).c_str()));
  try {
    LoadUiTexts(course, texts);
    ADD_FAILURE() << "a missing UI text file must be reported";
  } catch (const win::PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("UI.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(texts.Text(menu::UiLine::ConfirmationCaption), "");  // the old texts are gone, the table is empty
  EXPECT_EQ(texts.Count(), 0u);
}

TEST(LexiconWindow, CaptionIsSpelledOut) {
  EXPECT_EQ(lexicon::LexiconCaption(), "L O C A L   Q U O R V E L   L E X I C O N   S E R V E R");
}

// The menu window's accessible object: the system's description of the
// client area, named by the window's text until an item is to be announced.
TEST(MenuAccessibility, ClientAreaIsNamedByTheAnnouncedItem) {
  qrvl::win::ComInitializer com;
  // A plain window, as the menu window is to the system (no control class).
  WNDCLASSA wc{};
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "QrvlAccessibleTestWindow";
  ::RegisterClassA(&wc);
  HWND window = ::CreateWindowExA(0, wc.lpszClassName, "Quorvel", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                                  wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  auto name = std::make_shared<std::wstring>();
  IAccessible* standard = nullptr;
  const HRESULT hr =
      ::CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard));
  ASSERT_EQ(hr, S_OK) << "the system has no accessible object for a window";
  standard->Release();
  IAccessible* acc = qrvl::starter::CreateMenuAccessible(window, name);
  ASSERT_NE(acc, nullptr);
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const auto nameOf = [&] {
    BSTR text = nullptr;
    std::wstring result = L"(none)";
    if (SUCCEEDED(acc->get_accName(self, &text)) && text) result = text;
    ::SysFreeString(text);
    return result;
  };
  EXPECT_EQ(nameOf(), L"Quorvel") << "before any item: the title";
  *name = L"Oefen";
  EXPECT_EQ(nameOf(), L"Oefen");
  *name = L"Einde";
  EXPECT_EQ(nameOf(), L"Einde");
  VARIANT role;
  ::VariantInit(&role);
  ASSERT_EQ(acc->get_accRole(self, &role), S_OK) << "the rest is the system's";
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
  IAccessible* again = nullptr;
  ASSERT_EQ(acc->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again->Release(), 1u);
  EXPECT_EQ(acc->Release(), 0u);
  ::DestroyWindow(window);
}

// The main window keeps the text it was made with when it becomes the main
// window; setting the title afterwards renames it.
TEST(ApplicationObject, MainWindowKeepsItsTextUntilTheTitleIsSet) {
  win::Application& app = win::Application::Instance();
  app.SetTitle("Title before");
  HWND window = ::CreateWindowExA(0, "STATIC", "Made with this text", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  const auto text = [window] {
    char buf[64] = {};
    ::GetWindowTextA(window, buf, sizeof buf);
    return std::string(buf);
  };
  app.SetMainWindow(window);
  EXPECT_EQ(text(), "Made with this text");
  app.SetTitle("Title after");
  EXPECT_EQ(text(), "Title after");
  app.SetMainWindow(nullptr);
  ::DestroyWindow(window);
}

// The starter's entry units against the real (Wine) system: drives, labels,
// files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Errors.h"
#include "lexicon/LexiconProtocol.h"
#include "MenuAccessible.h"
#include "Picture.h"
#include "StarterContext.h"
#include "StartupSequence.h"
#include "TestSupport.h"
#include "UiTexts.h"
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
  EXPECT_EQ(ReadVolumeLabel(Drive("QRVL_CD_KNOWN")), "qv_frans1");
  EXPECT_NE(::GetDriveTypeA((Drive("QRVL_HARD_DISK") + "\\").c_str()), static_cast<UINT>(DRIVE_CDROM));
}

TEST(VolumeLabels, KnownLabelInLowerCaseIsAccepted) {
  EXPECT_TRUE(IsKnownCdLabel(Drive("QRVL_CD_KNOWN")));
  EXPECT_TRUE(IsKnownCdLabel(Drive("QRVL_CD_KNOWN_NO_PROFILE")));
  EXPECT_FALSE(IsKnownCdLabel(Drive("QRVL_CD_OTHER")));
  EXPECT_FALSE(IsKnownCdLabel(Drive("QRVL_CD_KNOWN") + "\\"));  // not letter and colon
}

TEST(VolumeLabels, UnreadableVolumeIsAnUnknownDiscNotAnError) {
  // A sub-folder is no volume root, and a letter without a drive has no volume:
  // reading fails with the system's error ...
  const std::string sub = Drive("QRVL_CD_KNOWN") + "\\nosuchfolder";
  EXPECT_THROW(ReadVolumeLabel(sub), win::PlatformError);
  EXPECT_FALSE(TryReadVolumeLabel(sub).has_value());
  std::string unused;
  for (char c = 'k'; c <= 'q'; ++c) {
    const std::string root = std::string(1, c) + ":\\";
    if (::GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) {
      unused = std::string(1, c) + ":";
      break;
    }
  }
  ASSERT_FALSE(unused.empty());
  EXPECT_THROW(ReadVolumeLabel(unused), win::PlatformError);
  try {
    ReadVolumeLabel(unused);
  } catch (const win::PlatformError& e) {
    EXPECT_NE(e.Code(), 0u) << "the system's error code goes with the text: " << e.what();
  }
  // ... and the known-disc test treats it as an unknown disc.
  EXPECT_NO_THROW(EXPECT_FALSE(IsKnownCdLabel(unused)));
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
  LoadUiTexts(course);
  EXPECT_EQ(UiText(15), "Quorvel");
  EXPECT_EQ(UiText(18), "");

  ASSERT_TRUE(::DeleteFileA(course.ContentPath(startup::kUiTextFile).c_str()));
  try {
    LoadUiTexts(course);
    ADD_FAILURE() << "a missing UI text file must be reported";
  } catch (const win::PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("UI.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(UiText(15), "");  // the old texts are gone, the table is empty
  FreeUiTexts();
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

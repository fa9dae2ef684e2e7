// The picture menu driven with real pointer input: hot spots, highlight,
// course launch with stand-in browsers, the about window.
#include <oleacc.h>

#include <gtest/gtest.h>

#include "Picture.h"
#include "StarterWorld.h"
#include "install/InstallRules.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;
using qrvl::menu::StartTarget;

namespace {

// Kept as a std::string for the ScopedRegistryDefault calls below.
const std::string kInternetExplorerServer(qrvl::install::kInternetExplorerServerKey);

class MenuWorld : public StarterWorld {
 protected:
  // The stand-in browser registered as Internet Explorer, its path quoted, for
  // as long as the result lives.
  [[nodiscard]] ScopedRegistryDefault BrowserAsInternetExplorer() {
    return {HKEY_CLASSES_ROOT, kInternetExplorerServer, "\"" + InstallBrowser() + "\""};
  }
  // The parameters the browser got, after its own (possibly quoted) path.
  static std::string ParametersOf(const std::string& commandLine) {
    size_t pos = 0;
    if (!commandLine.empty() && commandLine[0] == '"')
      pos = commandLine.find('"', 1) + 1;
    else
      pos = commandLine.find(' ');
    if (pos == std::string::npos || pos > commandLine.size()) return {};
    const size_t first = commandLine.find_first_not_of(' ', pos);
    return first == std::string::npos ? std::string() : commandLine.substr(first);
  }

  // A top-level window of the dialog class in the starter's process, as message boxes are.
  HWND WaitForMessage() { return WaitForWindow(start_->Id(), kDialogClass); }
};

}  // namespace

TEST_F(MenuWorld, HighlightFollowsThePointerOverEachItem) {
  const ScopedRegistryDefault ie = BrowserAsInternetExplorer();
  HWND main = GoToMenu();
  ASSERT_NE(main, nullptr);
  // Each item in turn is highlighted under the pointer and must lose the highlight once the
  // pointer leaves, with no button pressed.
  for (const MenuItemOnScreen* item : {&kTestItem, &kPracticeItem, &kEndItem}) {
    MovePointer(main, InsideItem(*item));
    EXPECT_TRUE(ShowsMenuWith(main, item, false)) << item->name;
    EXPECT_TRUE(MoveOffTheItems(main)) << item->name << ": the highlight stays";
  }
  // The far edges count: one pixel beyond the test picture still highlights it.
  const Pixels over = LoadPicture(InCourse(kTestItem.over));
  // With the item's left edge at 40 and the over picture 100 wide, x = 140 still highlights and x
  // = 141 on the next move does not.
  MovePointer(main, kTestItem.Left() + over.width, kTestItem.Top() + over.height);
  EXPECT_TRUE(ShowsMenuWith(main, &kTestItem, false));
  MovePointer(main, kTestItem.Left() + over.width + 1, InsideItem(kTestItem).y);
  EXPECT_TRUE(ShowsMenuWith(main, nullptr, false));
  // Moving the pointer alone never starts a browser.
  EXPECT_TRUE(BrowserStarts().empty());
}

TEST_F(MenuWorld, PressDragOffAndReleaseOpensPracticeOnce) {
  const ScopedRegistryDefault ie = BrowserAsInternetExplorer();
  HWND main = GoToMenu();
  ASSERT_NE(main, nullptr);
  MovePointer(main, InsideItem(kPracticeItem));
  ASSERT_TRUE(ShowsMenuWith(main, &kPracticeItem, false));
  PressButton(true);
  EXPECT_TRUE(ShowsMenuWith(main, &kPracticeItem, true)) << "pressed picture while the button is down";
  // Dragged off the item, one pixel past its left edge: no item is there, it
  // is the leftmost. (Not OffTheItems(): the move off the items below must
  // be a real move, or the pressed picture would stay.)
  MovePointer(main, kPracticeItem.Left() - 1, InsideItem(kPracticeItem).y);
  PressButton(false);
  // The release away from the item still opens practice, and exactly one browser start is
  // recorded.
  ASSERT_TRUE(WaitForBrowserStarts(1)) << "the release after dragging off did not open practice";
  const auto starts = BrowserStarts();
  EXPECT_EQ(ParametersOf(starts[0]), "\"" + InCourse(startup::kPracticeStartPage) + "\"") << starts[0];
  EXPECT_EQ(starts[0].find("\"" + browser_ + "\""), 0u) << "the registered Internet Explorer is used";

  // Practice or test a second time: the message of lines 13 and 14, no start.
  for (const MenuItemOnScreen* item : {&kPracticeItem, &kTestItem}) {
    ASSERT_TRUE(ClickItemFromTheMenu(main, *item)) << item->name;
    HWND box = WaitForMessage();
    ASSERT_NE(box, nullptr) << item->name;
    auto [caption, texts] = AnswerMessageBox(box);
    EXPECT_EQ(caption, "Quorvel");
    // Either line ending is accepted for the two-paragraph text.
    EXPECT_TRUE(Contains(texts, "This part of the course is already open.\r\n\r\nPlease use the browser window.") ||
                Contains(texts, "This part of the course is already open.\n\nPlease use the browser window."))
        << (texts.empty() ? "" : texts[0]);
    // Waiting for the box to be gone keeps the next WaitForMessage from finding the box just
    // answered.
    ASSERT_TRUE(WaitUntil([&] { return TopLevelWindows(start_->Id(), kDialogClass, true).empty(); }));
  }
  // Neither refused activation added a start.
  EXPECT_EQ(BrowserStarts().size(), 1u);
}

TEST_F(MenuWorld, RightButtonOnTheStartAreaActsLikeTheLeft) {
  HWND main = StartAtStartScreen();
  ASSERT_NE(main, nullptr);
  // The right button over the start area shows the menu with nothing highlighted, as a left click
  // does.
  ClickAt(main, SpotMiddle(StartTarget::Start), /*right=*/true);
  EXPECT_TRUE(ShowsMenuWith(main, nullptr, false));
}

TEST_F(MenuWorld, WithoutInternetExplorerTheAssociatedProgramOpensHelp) {
  // The default is held with no value for the test's length, so the help must open through the
  // program installed for pages.
  ScopedRegistryDefault ie(HKEY_CLASSES_ROOT, kInternetExplorerServer, std::nullopt);
  const BrowserForPages browser = InstallBrowserForPages();
  HWND main = StartAtStartScreen();
  ASSERT_NE(main, nullptr);
  ClickAt(main, SpotMiddle(StartTarget::Help));
  ASSERT_TRUE(WaitForBrowserStarts(1));
  const std::string line = BrowserStarts()[0];
  EXPECT_EQ(ParametersOf(line), "\"" + InCourse(startup::kHelpPage) + "\"") << line;
}

TEST_F(MenuWorld, WebSitesOpenWithTheAddressAlone) {
  const std::string browser = InstallBrowser();
  ScopedRegistryDefault ie(HKEY_CLASSES_ROOT, kInternetExplorerServer, browser);
  HWND main = StartAtStartScreen();
  ASSERT_NE(main, nullptr);
  // Each click is awaited before the next, so starts[0] is the publisher's and starts[1] the
  // maker's.
  ClickAt(main, SpotMiddle(StartTarget::Publisher));
  ASSERT_TRUE(WaitForBrowserStarts(1));
  ClickAt(main, SpotMiddle(StartTarget::Maker));
  ASSERT_TRUE(WaitForBrowserStarts(2));
  const auto starts = BrowserStarts();
  // The address comes with no quotes, unlike the course pages.
  EXPECT_EQ(ParametersOf(starts[0]), "http://www.quorvel.example/");
  EXPECT_EQ(ParametersOf(starts[1]), "http://www.quorvel-media.example/");
}

TEST_F(MenuWorld, BrowserThatCannotStartShowsLine12AndPracticeCanBeTriedAgain) {
  const std::string browser = InstallBrowser();
  // A path under the world folder that does not exist, held in a unique_ptr so this registration
  // can be ended before a working one is set for the same key.
  auto ie = std::make_unique<ScopedRegistryDefault>(HKEY_CLASSES_ROOT, kInternetExplorerServer,
                                                    "\"" + world_.Path() + "\\missing\\iexplore.exe\"");
  HWND main = GoToMenu();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ClickItem(main, kPracticeItem));
  HWND box = WaitForMessage();
  ASSERT_NE(box, nullptr);
  auto [caption, texts] = AnswerMessageBox(box);
  EXPECT_TRUE(Contains(texts, "The browser could not be started."));
  ASSERT_TRUE(WaitUntil([&] { return TopLevelWindows(start_->Id(), kDialogClass, true).empty(); }));

  // A failed start does not use up the one start of practice.
  ie.reset();
  ScopedRegistryDefault working(HKEY_CLASSES_ROOT, kInternetExplorerServer, browser);
  // This click must start the browser once, showing that the failed start did not mark practice as
  // open.
  ASSERT_TRUE(ClickItemFromTheMenu(main, kPracticeItem));
  EXPECT_TRUE(WaitForBrowserStarts(1));
}

TEST_F(MenuWorld, AboutWindowOpensCentredAndClosesOnAClick) {
  HWND main = StartAtStartScreen();
  ASSERT_NE(main, nullptr);
  ClickAt(main, SpotMiddle(StartTarget::About));
  HWND about = WaitForWindow(start_->Id(), "TRealisatieForm");
  ASSERT_NE(about, nullptr);
  const Pixels picture = LoadPicture(InCourse(startup::kAboutPicture));
  RECT r;
  ::GetClientRect(about, &r);
  // The about window's client area is exactly the picture's size.
  EXPECT_EQ(r.right, picture.width);
  EXPECT_EQ(r.bottom, picture.height);
  POINT o{0, 0};
  ::ClientToScreen(about, &o);
  // Centred within a pixel: on a 1024-wide screen, a 500-wide picture puts the left edge at 262.
  EXPECT_NEAR(o.x, (::GetSystemMetrics(SM_CXSCREEN) - picture.width) / 2.0, 1);
  EXPECT_NEAR(o.y, (::GetSystemMetrics(SM_CYSCREEN) - picture.height) / 2.0, 1);
  // Waits until every pixel of the client area matches the picture.
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(about), 0, 0, picture) == 0; }));

  ClickAt(about, picture.width / 2, picture.height / 2);  // anywhere on it
  // Either a closed or a hidden window counts as gone.
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(about) || !::IsWindowVisible(about); }));
  EXPECT_TRUE(ShowsPicture(main, 0, 0, startup::kMainStartPicture));
  EXPECT_TRUE(ShowMenu(main)) << "the start screen does not answer again";
}

TEST_F(MenuWorld, TestOnlyDiscOpensTheTestFromStartAndTheEndAreaCloses) {
  const std::string browser = InstallBrowser();
  ScopedRegistryDefault ie(HKEY_CLASSES_ROOT, kInternetExplorerServer, browser);
  // A course with a test part only; Start there opens the test page directly.
  HWND main = StartAtStartScreen("QRVL_DEMO_COURSE_TESTONLY");
  ASSERT_NE(main, nullptr);
  ClickAt(main, SpotMiddle(StartTarget::Start));
  ASSERT_TRUE(WaitForBrowserStarts(1));
  EXPECT_EQ(ParametersOf(BrowserStarts()[0]), "\"" + InCourse(startup::kTestStartPage) + "\"");
  EXPECT_TRUE(ShowsPicture(main, 0, 0, startup::kMainStartPicture)) << "the menu is never shown";
  ClickAt(main, SpotMiddle(StartTarget::End));
  // On such a course the end area ends the starter with exit code 0.
  EXPECT_EQ(start_->WaitForExit(kWindowTimeout), 0u);
}

TEST_F(MenuWorld, EndAreaDoesNothingWhenThereIsAPracticePart) {
  HWND main = StartAtStartScreen();
  ASSERT_NE(main, nullptr);
  // With a practice part the end area is ignored: the starter keeps running and the start area
  // still leads to the menu.
  ClickAt(main, SpotMiddle(StartTarget::End));
  EXPECT_TRUE(ShowMenu(main)) << "the start area does not work afterwards";
  EXPECT_TRUE(start_->Running());
}

TEST_F(MenuWorld, EndItemClosesTheStarter) {
  HWND main = GoToMenu();
  ASSERT_NE(main, nullptr);
  // The end item closes the starter with exit code 0 within the window timeout.
  ASSERT_TRUE(ClickItem(main, kEndItem));
  EXPECT_EQ(start_->WaitForExit(kWindowTimeout), 0u);
}

// --- the menu from the keyboard (real key input through the system) ---------

namespace {

// Name changes of a window's client area announced to screen readers, seen
// as a screen reader sees them: through an event hook out of the process.
// The name a screen reader reads for the window's client area, asked across
// processes as a screen reader asks.
std::string AccessibleName(HWND hwnd) {
  // COM is set up once per calling thread and kept for that thread's life, as
  // AccessibleObjectFromWindow needs it.
  static thread_local qrvl::win::ComInitializer com;
  IAccessible* acc = nullptr;
  const HRESULT hr =
      ::AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&acc));
  // A failure gives a text with the HRESULT in it, so a failed expectation shows the cause rather
  // than an empty name.
  if (FAILED(hr)) return "(no accessible object: " + std::to_string(static_cast<unsigned long>(hr)) + ")";
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  // CHILDID_SELF asks for the client object's own name, not a child's.
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string result = "(no name)";
  if (SUCCEEDED(acc->get_accName(self, &name)) && name) {
    result.clear();
    // Each wide character is narrowed by a plain cast.
    for (const wchar_t* c = name; *c; ++c) result += static_cast<char>(*c);  // the names are ASCII
    ::SysFreeString(name);
  }
  acc->Release();
  return result;
}

// Counts name-change events on one window's client object in one process. The callback gets no
// pointer to the object, so it reaches it through the static instance_, which allows one live
// object at a time. The out-of-context hook delivers events through the message queue of the
// thread that set it, so they are counted only while that thread handles messages, as WaitFor
// does.
class NameChanges {
 public:
  NameChanges(DWORD pid, HWND hwnd) : hwnd_(hwnd) {
    instance_ = this;
    // Only the name-change event, from all threads of the given process.
    hook_ = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &NameChanges::Seen, pid, 0,
                              WINEVENT_OUTOFCONTEXT);
  }
  ~NameChanges() {
    if (hook_) ::UnhookWinEvent(hook_);
    instance_ = nullptr;
  }
  // Not copyable, since instance_ and the hook are tied to this one object.
  NameChanges(const NameChanges&) = delete;
  NameChanges& operator=(const NameChanges&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  // Waits (handling the events meanwhile) until n announcements were seen.
  bool WaitFor(int n) {
    // Each check first dispatches every waiting message, which is when the hook's callback runs
    // and raises seen_.
    return WaitUntil([&] {
      MSG msg;
      while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
      return seen_ >= n;
    });
  }
  int Seen() const { return seen_; }

 private:
  static void CALLBACK Seen(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    // Events of other windows, of other objects or of children are ignored.
    if (instance_ && hwnd == instance_->hwnd_ && object == OBJID_CLIENT && child == CHILDID_SELF) ++instance_->seen_;
  }
  static inline NameChanges* instance_ = nullptr;
  HWND hwnd_;
  HWINEVENTHOOK hook_ = nullptr;
  int seen_ = 0;
};

class KeyboardMenuWorld : public MenuWorld {
 protected:
  // The start screen in front with the keyboard focus, the pointer away from every item.
  HWND StartWithFocus(const char* course = "QRVL_DEMO_COURSE") {
    HWND main = StartAtStartScreen(course);
    if (!main) return nullptr;
    // The pointer is moved off the items so it sets no highlight, and the window is brought to the
    // front so the key presses reach it.
    MovePointer(main, OffTheItems());
    EXPECT_TRUE(MakeForeground(main));
    return main;
  }
  HWND MenuByKeyboard() {
    HWND main = StartWithFocus();
    if (!main) return nullptr;
    PressKey(VK_RETURN);
    EXPECT_TRUE(ShowsMenuWith(main, nullptr, false)) << "Enter on the start screen did not show the menu";
    return main;
  }
};

}  // namespace

TEST_F(KeyboardMenuWorld, EnterOnTheStartScreenShowsTheMenu) {
  HWND main = MenuByKeyboard();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(WindowText(main), "Quorvel") << "the taskbar text is the title";
  EXPECT_EQ(AccessibleName(main), "Quorvel") << "before any item, the window is named by its title";
}

TEST_F(KeyboardMenuWorld, TabAndArrowsMoveTheHighlightInReadingOrder) {
  HWND main = MenuByKeyboard();
  ASSERT_NE(main, nullptr);
  // One key press, with or without Shift, and the item and spoken name it must lead to.
  struct Step {
    UINT key;
    bool shift;
    const MenuItemOnScreen* item;
    const char* announced;  // what a screen reader reads
  };
  // Reading order: practice and test on one row, end below; round at both ends.
  const Step steps[] = {
      {VK_TAB, false, &kPracticeItem, "Oefen"}, {VK_TAB, false, &kTestItem, "Test"},
      {VK_TAB, false, &kEndItem, "Einde"},      {VK_TAB, false, &kPracticeItem, "Oefen"},
      {VK_TAB, true, &kEndItem, "Einde"},       {VK_LEFT, false, &kTestItem, "Test"},
      {VK_UP, false, &kPracticeItem, "Oefen"},  {VK_RIGHT, false, &kTestItem, "Test"},
      {VK_DOWN, false, &kEndItem, "Einde"},
  };
  // Hooked only after the menu is shown, so counting starts at zero and step n must bring the
  // count to n.
  NameChanges announced(start_->Id(), main);
  ASSERT_TRUE(announced.Hooked());
  int n = 0;
  for (const Step& s : steps) {
    PressKey(s.key, s.shift ? HeldKey::Shift : HeldKey::None);
    EXPECT_TRUE(ShowsMenuWith(main, s.item, false)) << "step " << n << ": " << s.item->name;
    ++n;
    // The count is cumulative: the n-th step's name change must arrive before that step's name is
    // checked.
    EXPECT_TRUE(announced.WaitFor(n)) << "step " << n << " was not announced to screen readers";
    EXPECT_EQ(AccessibleName(main), s.announced) << "step " << n;
  }
  EXPECT_EQ(WindowText(main), "Quorvel") << "the taskbar text stays the title";
  // One highlight for both: the pointer takes it to test, Tab goes on from there.
  MovePointer(main, InsideItem(kTestItem));
  ASSERT_TRUE(ShowsMenuWith(main, &kTestItem, false));
  PressKey(VK_TAB);
  EXPECT_TRUE(ShowsMenuWith(main, &kEndItem, false)) << "Tab did not go on from the pointer's item";
}

TEST_F(KeyboardMenuWorld, EnterOnPracticeOpensTheBrowserOnce) {
  const ScopedRegistryDefault ie = BrowserAsInternetExplorer();
  HWND main = MenuByKeyboard();
  ASSERT_NE(main, nullptr);
  PressKey(VK_TAB);
  ASSERT_TRUE(ShowsMenuWith(main, &kPracticeItem, false));
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitForBrowserStarts(1));
  EXPECT_EQ(ParametersOf(BrowserStarts()[0]), "\"" + InCourse(startup::kPracticeStartPage) + "\"");
  EXPECT_TRUE(ShowsMenuWith(main, &kPracticeItem, true)) << "the pressed picture stays after the activation";
  // Space on practice again: "already open", and no second start.
  ASSERT_TRUE(MakeForeground(main));
  PressKey(VK_SPACE);
  HWND box = WaitForMessage();
  ASSERT_NE(box, nullptr) << "a second activation was not refused";
  auto [caption, texts] = AnswerMessageBox(box);
  EXPECT_EQ(caption, "Quorvel");
  ASSERT_TRUE(WaitUntil([&] { return TopLevelWindows(start_->Id(), kDialogClass, true).empty(); }));
  // The refused second activation added no browser start.
  EXPECT_EQ(BrowserStarts().size(), 1u);
}

TEST_F(KeyboardMenuWorld, EscapeReachesTheClosingFlow) {
  HWND main = MenuByKeyboard();
  ASSERT_NE(main, nullptr);
  // Escape on the menu ends the starter with exit code 0.
  PressKey(VK_ESCAPE);
  // No report was opened, so the end closes at once.
  EXPECT_EQ(start_->WaitForExit(kWindowTimeout), 0u);
}

TEST_F(KeyboardMenuWorld, F1OnTheStartScreenOpensTheHelp) {
  const ScopedRegistryDefault ie = BrowserAsInternetExplorer();
  HWND main = StartWithFocus();
  ASSERT_NE(main, nullptr);
  // F1 opens the quoted help page through the registered browser while the start screen stays
  // shown.
  PressKey(VK_F1);
  ASSERT_TRUE(WaitForBrowserStarts(1));
  EXPECT_EQ(ParametersOf(BrowserStarts()[0]), "\"" + InCourse(startup::kHelpPage) + "\"");
  EXPECT_TRUE(ShowsPicture(main, 0, 0, startup::kMainStartPicture)) << "help leaves the start screen";
}

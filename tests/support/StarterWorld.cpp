#include "StarterWorld.h"

namespace qrvl::test {

// Starts from the course's main picture and, for an item, pastes its pressed or over picture at
// the item's table place; Overlay clips anything that reaches past the picture's edges.
Pixels MenuPicture(const std::string& root, const MenuItemOnScreen* item, bool pressed) {
  Pixels picture = LoadPicture(startup::ContentPath(root, startup::kMainPicture));
  if (item)
    Overlay(picture, item->Left(), item->Top(),
            LoadPicture(startup::ContentPath(root, pressed ? item->pressed : item->over)));
  return picture;
}

// With the variable unset or empty, PathFromEnvironment records a non-fatal failure and hands back
// an empty source path.
void StarterWorld::MakeCourse(const char* courseVar) { CopyTree(PathFromEnvironment(courseVar), world_.Path()); }

std::string StarterWorld::InstallStarter(const std::string& folder) {
  const std::string exe = folder + "\\Start.exe";
  // FALSE turns fail-if-exists off, so an existing Start.exe is overwritten and Exe() can be
  // called for every run.
  EXPECT_TRUE(::CopyFileA(PathFromEnvironment("QRVL_START_EXE").c_str(), exe.c_str(), FALSE));
  return exe;
}

std::string StarterWorld::InCourse(std::string_view relative) const {
  return startup::ContentPath(world_.Path(), relative);
}

HWND StarterWorld::RunStarter() {
  // Each run installs Start.exe anew through Exe() and uses the world as working folder; replacing
  // start_ destroys the previous ChildProcess, which kills it.
  start_ = std::make_unique<ChildProcess>(Exe(), "", world_.Path());
  return WaitForWindow(start_->Id(), kMainClass);
}

HWND StarterWorld::RunAtStartScreen() {
  HWND main = RunStarter();
  EXPECT_NE(main, nullptr);
  if (main) {
    // Compared at 0, 0, so the start picture must match the client area from its top left corner,
    // pixel for pixel.
    EXPECT_TRUE(ShowsPicture(main, 0, 0, startup::kMainStartPicture));
  }
  return main;
}

HWND StarterWorld::StartAtStartScreen(const char* courseVar) {
  MakeCourse(courseVar);
  return RunAtStartScreen();
}

bool StarterWorld::ShowsPicture(HWND main, int x, int y, std::string_view picture) {
  const Pixels expected = LoadPicture(InCourse(picture));
  // Captures anew on every poll until not one pixel differs, or until WaitUntil gives up.
  return WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), x, y, expected) == 0; });
}

// --- the menu ----------------------------------------------------------------

bool StarterWorld::ShowsMenuWith(HWND main, const MenuItemOnScreen* item, bool pressed) {
  // The expected picture is built once; only the capture is repeated on each poll.
  const Pixels expected = MenuPicture(world_.Path(), item, pressed);
  return WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, expected) == 0; });
}

bool StarterWorld::ShowMenu(HWND main) {
  // SpotMiddle's profile defaults to the default layout profile, so this is row 0's start spot.
  ClickAt(main, SpotMiddle(menu::StartTarget::Start));
  return ShowsMenuWith(main, nullptr, false);
}

HWND StarterWorld::GoToMenu(const char* courseVar) {
  HWND main = StartAtStartScreen(courseVar);
  if (!main) return nullptr;
  EXPECT_TRUE(ShowMenu(main)) << "start did not lead to the menu";
  return main;
}

bool StarterWorld::MoveOffTheItems(HWND main) {
  MovePointer(main, OffTheItems());
  return ShowsMenuWith(main, nullptr, false);
}

bool StarterWorld::ClickItem(HWND main, const MenuItemOnScreen& item) {
  MovePointer(main, InsideItem(item));
  if (!ShowsMenuWith(main, &item, false)) return false;
  // Both button events go through SendInput at the pointer's current place, which MovePointer has
  // settled on the item.
  PressButton(true);
  PressButton(false);
  return true;
}

bool StarterWorld::ClickItemFromTheMenu(HWND main, const MenuItemOnScreen& item) {
  // Short-circuits: there is no move onto the item when the highlight did not clear.
  return MoveOffTheItems(main) && ClickItem(main, item);
}

// --- the stand-in browser ------------------------------------------------------

std::string StarterWorld::InstallBrowser() {
  browser_ = world_ / "browser\\fake_browser.exe";
  ::CreateDirectoryA((world_ / "browser").c_str(), nullptr);
  EXPECT_TRUE(::CopyFileA(PathFromEnvironment("QRVL_FAKE_BROWSER").c_str(), browser_.c_str(), FALSE));
  return browser_;
}

StarterWorld::BrowserForPages StarterWorld::InstallBrowserForPages() {
  const std::string browser = InstallBrowser();
  // The .html extension's default value names a ProgID whose open command passes the page as a
  // quoted %1; both ScopedRegistryDefaults restore their keys when the result is destroyed.
  return {{HKEY_CLASSES_ROOT, ".html", "QrvlTest.Page"},
          {HKEY_CLASSES_ROOT, "QrvlTest.Page\\shell\\open\\command", "\"" + browser + "\" \"%1\""}};
}

bool StarterWorld::WaitForBrowserStarts(size_t n) {
  return WaitUntil([&] { return BrowserStarts().size() >= n; });
}

// --- messages, questions and dialogs -------------------------------------------

std::pair<std::string, std::vector<std::string>> StarterWorld::AnswerMessageBox(HWND box) {
  // Caption and texts are read before OK is clicked, while the box still exists; ClickButton only
  // posts the click.
  auto texts = ChildTexts(box, "Static");
  const std::string caption = WindowText(box);
  HWND ok = FindChild(box, "Button", "OK");
  EXPECT_NE(ok, nullptr);
  if (ok) ClickButton(ok);
  return {caption, texts};
}

HWND StarterWorld::Question(const char* text) {
  // Takes the first visible question window of the starter's process.
  HWND q = WaitForWindow(start_->Id(), kQuestionClass);
  EXPECT_NE(q, nullptr) << "no question \"" << text << "\"";
  if (q) {
    HWND edit = FindChild(q, "Edit", nullptr);
    EXPECT_TRUE(WaitUntil([&] { return WindowText(edit) == text; }))
        << "the question says \"" << WindowText(edit) << "\", not \"" << text << "\"";
  }
  return q;
}

void StarterWorld::Answer(HWND question, bool yes) {
  if (!question) return;
  // kQuestionYes and kQuestionNo are client points of the question; ClickAt turns them into screen
  // points.
  ClickAt(question, yes ? kQuestionYes : kQuestionNo);
  // A question counts as answered only once its window is destroyed.
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(question); })) << "the question stays";
}

HWND StarterWorld::WaitForSystemDialog(HWND besides) {
  HWND found = nullptr;
  WaitUntil([&] {
    // Visible #32770 windows of the starter; the loop keeps the last one enumerated other than
    // besides, so passing an open save dialog finds the other dialog.
    for (HWND h : TopLevelWindows(start_->Id(), kDialogClass, true))
      if (h != besides) found = h;
    return found != nullptr;
  });
  EXPECT_NE(found, nullptr) << "no dialog";
  return found;
}

void StarterWorld::ChooseFile(HWND dialog, const std::string& path) {
  // A null dialog ends the test; otherwise the file name box's text is set with WM_SETTEXT and OK
  // is posted as a click.
  ASSERT_NE(dialog, nullptr);
  ::SendMessageA(::GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  ClickButton(::GetDlgItem(dialog, IDOK));
}

}  // namespace qrvl::test

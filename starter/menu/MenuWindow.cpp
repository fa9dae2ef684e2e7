#include "MenuWindow.h"

#include <windowsx.h>

#include <vector>

#include "Application.h"
#include "CourseLaunch.h"
#include "Dpi.h"
#include "Files.h"
#include "Handles.h"
#include "WebPlayerServer.h"
#include "AboutWindow.h"
#include "InstallFlow.h"
#include "install/InstallerRun.h"
#include "StartupSequence.h"
#include "UiTexts.h"
#include "menu/LaunchRules.h"
#include "menu/ProductConfig.h"
#include "startup/ContentPaths.h"

namespace qrvl::starter {

using menu::MenuItem;
using menu::UiLine;

namespace {

// The files of each item's two pictures, in the order they are read.
struct ItemFiles {
  MenuItem Item;
  std::string_view Over;
  std::string_view Pressed;
};
constexpr ItemFiles kItemFiles[] = {
    {MenuItem::Practice, startup::kPracticeOverPicture, startup::kPracticePressedPicture},
    {MenuItem::Test, startup::kTestOverPicture, startup::kTestPressedPicture},
    {MenuItem::End, startup::kEndOverPicture, startup::kEndPressedPicture},
};

// An item's place in what the window keeps per item; there is none for MenuItem::None.
size_t ItemIndex(MenuItem item) { return static_cast<size_t>(item) - static_cast<size_t>(MenuItem::Test); }

HCURSOR HandCursor() { return ::LoadCursor(nullptr, IDC_HAND); }
HCURSOR ArrowCursor() { return ::LoadCursor(nullptr, IDC_ARROW); }

void Inform(const std::string& text) { win::Application::Instance().ShowInformation(text); }

}  // namespace

MenuWindow::MenuWindow(StarterContext context, LexiconWindow& lexicon)
    : context_(std::move(context)), lexicon_(lexicon) {}

void MenuWindow::Create() {
  RegisterWindowClass(kMainWindowClass, nullptr, nullptr);
  // Borderless; WS_EX_APPWINDOW gives it the taskbar button that shows the
  // title. The size is a stand-in until the menu picture gives the real one.
  CreateHandle(kMainWindowClass, win::Application::Instance().Title().c_str(), WS_POPUP | WS_CLIPCHILDREN,
               WS_EX_APPWINDOW, 0, 0, 640, 480);
  win::Application::Instance().SetMainWindow(Handle());
  FormCreate();
}

void MenuWindow::Show() {
  ::ShowWindow(Handle(), SW_SHOW);
  ::SetForegroundWindow(Handle());
  ::InvalidateRect(Handle(), nullptr, FALSE);
  ::UpdateWindow(Handle());
}

void MenuWindow::FormCreate() {
  // A course whose UI text file is missing still gets a working menu: the
  // failure is reported once and every text is empty.
  win::Guarded([this] { LoadUiTexts(context_, texts_); });
  win::Guarded([this] {
    try {
      LoadPictures();
    } catch (...) {
      // The pictures read before the failing one are still shown, as they
      // were before the display scale mattered; the failure is what is reported.
      try {
        ApplyScale(win::WindowScale(Handle()));
      } catch (...) {  // NOLINT(bugprone-empty-catch): the first failure is the one to report
      }
      throw;
    }
    // The scale of the screen the window starts on; the pictures keep their
    // own pixels, the screen shows them resampled once for that scale.
    ApplyScale(win::WindowScale(Handle()));
    PlaceOnScreen();
    // A failed component check is reported and changes nothing else: the
    // components are tried again at the next start, the course opens now.
    win::Guarded([this] { CheckPlayerComponents(); });
    created_ = true;
  });
  win::Guarded([this] { ApplyLayoutProfile(context_.ContentRoot); });
}

void MenuWindow::LoadPictures() {
  const auto load = [this](ScaledPicture& picture, std::string_view path) {
    picture.Original.LoadFromFile(context_.ContentPath(path));
  };
  load(start_, startup::kMainStartPicture);
  load(menu_, startup::kMainPicture);
  for (const ItemFiles& files : kItemFiles) {
    ItemPictures& item = items_[ItemIndex(files.Item)];
    load(item.Over, files.Over);
    load(item.Pressed, files.Pressed);
  }
}

// Brings the player components up to date in every browser found, silently:
// a browser the library could not serve keeps what it had, and the next start
// tries again. Only when no browser at all can be found is the user told.
void MenuWindow::CheckPlayerComponents() {
  win::BusyCursor busy;
  install::PluginFolders found;
  library::DiscoverPluginFolders(found, library::NetscapePluginsValue::Ignore);
  const std::vector<install::InstallCall> calls = install::PlanStartupInstall(found);
  if (!calls.empty()) {
    static_cast<void>(library::RunInstallCalls(calls, nullptr));  // silent, as said above
  } else if (LocateBrowser(context_.ContentPath(startup::kPracticeStartPage)).empty()) {
    Inform(menu::Paragraphs(texts_.Text(UiLine::NoBrowserFirst), texts_.Text(UiLine::NoBrowserSecond)));
  }
}

void MenuWindow::ApplyLayoutProfile(const std::string& root) {
  // The label is that of the volume holding the content, so a course in a
  // sub-folder of a product CD still gets its layout. A label that cannot be
  // read counts as an unknown disc.
  std::optional<std::string> label;
  if (context_.KnownCdLabel) label = context_.CdLabel;
  const menu::LayoutProfile& row = menu::SelectLayoutProfile(context_.KnownCdLabel, label);
  win::Application::Instance().SetTitle(std::string(row.Title));
  spots_ = menu::SpotsOfProfile(row);
  if (row.TestOnly) context_.TestOnly = true;
}

void MenuWindow::FormDestroy() { texts_.Clear(); }

// --- start picture --------------------------------------------------------

void MenuWindow::StartScreenHit(int x, int y, bool click) {
  const menu::StartTarget target = menu::StartScreenHitTest(spots_, context_.TestOnly, x, y);
  if (!click) {
    startCursor_ = target == menu::StartTarget::None ? ArrowCursor() : HandCursor();
    ::SetCursor(win::Application::Instance().ScreenCursor() ? win::Application::Instance().ScreenCursor()
                                                            : startCursor_);
    return;
  }
  switch (target) {
    case menu::StartTarget::Help: OpenHelpPage(); break;
    case menu::StartTarget::About: ShowAbout(); break;
    case menu::StartTarget::Publisher: OpenWebSite(std::string(menu::PublisherWebAddress())); break;
    case menu::StartTarget::Maker: OpenWebSite(std::string(menu::MakerWebAddress())); break;
    case menu::StartTarget::Start:
      if (context_.TestOnly)
        LaunchCoursePage(CoursePart::Test);
      else
        SwitchToMenu();
      break;
    case menu::StartTarget::End: EndSession(); break;
    case menu::StartTarget::None: break;
  }
}

void MenuWindow::MainStartImageMouseMove(int x, int y) { StartScreenHit(x, y, false); }
void MenuWindow::MainStartImageMouseDown(int x, int y) { StartScreenHit(x, y, true); }

void MenuWindow::SwitchToMenu() {
  mainStartVisible_ = false;
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

// --- menu picture ---------------------------------------------------------

const MenuWindow::ItemPictures& MenuWindow::PicturesOf(MenuItem item) const { return items_[ItemIndex(item)]; }

menu::MenuItemSizes MenuWindow::ItemSizes() const {
  const auto size = [this](MenuItem item) {
    const win::Picture& over = PicturesOf(item).Over.Original;
    return menu::ItemSize{over.Width(), over.Height()};
  };
  return {size(MenuItem::Test), size(MenuItem::Practice), size(MenuItem::End)};
}

void MenuWindow::MainImageMouseMove(int x, int y) { HighlightItem(menu::MenuHitTest(ItemSizes(), x, y)); }

void MenuWindow::HighlightItem(MenuItem item) {
  if (item == MenuItem::None && highlight_.Item == MenuItem::None) return;
  highlight_ = {item, false};
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

bool MenuWindow::OverHighLight(int x, int y) const {
  if (mainStartVisible_ || highlight_.Item == MenuItem::None) return false;
  const win::Picture& shown = PicturesOf(highlight_.Item).Of(highlight_.Pressed).Original;
  const menu::MenuItemPlace* place = menu::PlaceOf(highlight_.Item);
  return !shown.Empty() && x >= place->Left && x < place->Left + shown.Width() && y >= place->Top &&
         y < place->Top + shown.Height();
}

void MenuWindow::HighLightImageMouseDown() {
  if (highlight_.Item == MenuItem::None) return;
  highlight_.Pressed = true;
  ::InvalidateRect(Handle(), nullptr, FALSE);
  ::UpdateWindow(Handle());
}

void MenuWindow::HighLightImageMouseUp() {
  switch (highlight_.Item) {
    case MenuItem::End: EndSession(); break;
    case MenuItem::Practice: LaunchCoursePage(CoursePart::Practice); break;
    case MenuItem::Test: LaunchCoursePage(CoursePart::Test); break;
    case MenuItem::None: break;
  }
}

void MenuWindow::MouseDown(int x, int y) {
  if (mainStartVisible_) {
    MainStartImageMouseDown(x, y);
  } else if (OverHighLight(x, y)) {
    // The release belongs to the highlight wherever the pointer goes meanwhile.
    buttonDownOnHighlight_ = true;
    ::SetCapture(Handle());
    HighLightImageMouseDown();
  }
}

void MenuWindow::MouseUp() {
  if (!buttonDownOnHighlight_) return;
  buttonDownOnHighlight_ = false;
  if (::GetCapture() == Handle()) ::ReleaseCapture();
  HighLightImageMouseUp();
}

// --- actions --------------------------------------------------------------

void MenuWindow::LaunchCoursePage(CoursePart part) {
  if (!created_ || coursePageOpened_) {
    Inform(menu::Paragraphs(texts_.Text(UiLine::PartOpenFirst), texts_.Text(UiLine::PartOpenSecond)));
    return;
  }
  const WebPage webPage = part == CoursePart::Practice ? WebPage::Practice : WebPage::Test;
  if (web_ && web_->HasPage(webPage)) {
    if (web_->OpenPage(webPage))
      coursePageOpened_ = true;
    else
      Inform(texts_.Text(UiLine::BrowserNotStarted));
    return;
  }
  const std::string page =
      context_.ContentPath(part == CoursePart::Practice ? startup::kPracticeStartPage : startup::kTestStartPage);
  if (!win::FileExists(page)) {
    Inform(menu::PageMissingMessage(texts_.Text(UiLine::PageMissing), page));
    return;
  }
  if (StartBrowser(LocateBrowser(page), menu::PageParameter(page)))
    coursePageOpened_ = true;
  else
    Inform(texts_.Text(UiLine::BrowserNotStarted));
}

void MenuWindow::OpenHelpPage() {
  const std::string page = context_.ContentPath(startup::kHelpPage);
  if (!StartBrowser(LocateBrowser(page), menu::PageParameter(page))) Inform(texts_.Text(UiLine::BrowserNotStarted));
}

void MenuWindow::OpenWebSite(const std::string& address) {
  // The browser is found through the practice page, also for a test-only course.
  const std::string browser = LocateBrowser(context_.ContentPath(startup::kPracticeStartPage));
  if (!StartBrowser(browser, address)) Inform(texts_.Text(UiLine::BrowserNotStarted));
}

void MenuWindow::ShowAbout() {
  AboutWindow about;
  about.ShowModal(context_.ContentPath(startup::kAboutPicture));
}

// --- window ---------------------------------------------------------------

void MenuWindow::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(Handle(), &client);
  // One back buffer: the pictures reach the screen in a single copy.
  win::UniqueMemoryDc back(::CreateCompatibleDC(dc));
  win::UniqueGdiObject bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
  if (!back || !bitmap) return;
  win::SelectedObject sel(back.Get(), bitmap.Get());
  ::FillRect(back.Get(), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (mainStartVisible_) {
    start_.Shown.Draw(back.Get(), 0, 0);
  } else {
    menu_.Shown.Draw(back.Get(), 0, 0);
    if (highlight_.Item != MenuItem::None) {
      const menu::MenuItemPlace* place = menu::PlaceOf(highlight_.Item);
      PicturesOf(highlight_.Item)
          .Of(highlight_.Pressed)
          .Shown.Draw(back.Get(), scale_.ScreenStart(place->Left), scale_.ScreenStart(place->Top));
    }
  }
  ::BitBlt(dc, 0, 0, client.right, client.bottom, back.Get(), 0, 0, SRCCOPY);
}

LRESULT MenuWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;  // the paint covers everything
    case WM_PAINT: {
      win::PaintDc dc(Handle());
      Paint(dc.Get());
      return 0;
    }
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      if (HCURSOR c = win::Application::Instance().ScreenCursor()) {
        ::SetCursor(c);
      } else if (mainStartVisible_) {
        ::SetCursor(startCursor_ ? startCursor_ : ArrowCursor());
      } else {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(Handle(), &p);
        ::SetCursor(OverHighLight(scale_.ToPicture(p.x), scale_.ToPicture(p.y)) ? HandCursor() : ArrowCursor());
      }
      return TRUE;
    case WM_MOUSEMOVE: {
      const int x = PictureX(lParam), y = PictureY(lParam);
      if (mainStartVisible_)
        MainStartImageMouseMove(x, y);
      else if (!buttonDownOnHighlight_ && !OverHighLight(x, y))  // the highlight covers the picture
        MainImageMouseMove(x, y);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: MouseDown(PictureX(lParam), PictureY(lParam)); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: MouseUp(); return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != Handle()) buttonDownOnHighlight_ = false;
      return 0;
    case WM_KEYDOWN:
      if (KeyDown(wParam, lParam)) return 0;
      break;
    case WM_GETOBJECT: return AccessibleObject(wParam, lParam);
    case WM_DPICHANGED: DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_CLOSE: CloseIfAllowed(); return 0;
    case WM_DESTROY:
      FormDestroy();
      win::Application::Instance().Terminate();
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::starter

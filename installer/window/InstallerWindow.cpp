/*
 * Runs the installer's main window: the plug-in folders found at start-up as an owner-drawn check
 * list, a label that says whether any were found, and an Install button. Create makes the window
 * and its three children, sets the skin's scale, lays them out and fills the list through
 * FormCreate. The list box and listed_ share their order: an item's index picks its text from
 * listed_, and its item data (1 or 0) holds its check state. HandleMessage draws the panels, items
 * and button through the skin, toggles items on a space, a double click or a click in the check
 * box column, and runs the install on the button.
 */
#include "InstallerWindow.h"

#include <windowsx.h>

#include "Application.h"
#include "Dpi.h"
#include "InstallFlow.h"
#include "Skin.h"
#include "SkinDialogs.h"
#include "install/InstallerRun.h"

namespace qrvl::installer {
namespace {

// Lengths of the layout at 100%. The top and bottom heights are the two panels' bands, which
// Layout and PaintPanels both use.
constexpr int kWidth = 415, kHeight = 246, kTopHeight = 58, kBottomHeight = 33;
constexpr const char* kCollected =
    "The Player Installer collected the location of your Web-Browser plugin-directories. Press on \"Install\" in "
    "order to install the player component(s) in the corresponding directories.";
constexpr const char* kNothingFound =
    "The Player Installer tried to collect the location of your Web-Browser plugin-directories. However it didn't "
    "succeed in finding any.";

}  // namespace

void InstallerWindow::Create() {
  RegisterWindowClass(kInstallerWindowClass, ::LoadCursor(nullptr, IDC_ARROW), skin_.BackgroundBrush());
  // A caption with only the close button; not sizeable.
  CreateHandle(kInstallerWindowClass, "Quorvel Player Installation",
               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, 0, kWidth, kHeight);
  win::Application::Instance().SetMainWindow(Handle());
  TopLabel = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 0, 0, Handle(), nullptr,
                               nullptr, nullptr);
  LB = ::CreateWindowExA(0, "LISTBOX", "",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                             LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT,
                         0, 0, 0, 0, Handle(), reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
  InstallButton = ::CreateWindowExA(0, "BUTTON", "Install", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0,
                                    0, Handle(), reinterpret_cast<HMENU>(kInstallButtonId), nullptr, nullptr);
  // Laid out at 100% and scaled for the display; a window of this program
  // shown later (the dialogs) takes the same scale from the skin.
  skin_.SetScale(win::WindowScale(Handle()));
  Layout();
  SetClientSizeCentred(skin_.Scaled(kWidth), skin_.Scaled(kHeight));
  FormCreate();
}

// The controls' places and fonts at the skin's scale.
void InstallerWindow::Layout() {
  const Skin& skin = skin_;
  const auto s = [&skin](int length) { return skin.Scaled(length); };
  // Every place comes from these scaled constants, not from the actual client rect. With the
  // lengths unscaled, the label is at (6, 3) and 403 by 53, the list at (4, 62) and 407 by 147,
  // and the button at (148, 217) and 97 by 25, which puts it 4 below the top of the bottom panel.
  const int width = s(kWidth), height = s(kHeight), top = s(kTopHeight), bottom = s(kBottomHeight);
  ::MoveWindow(TopLabel, s(6), s(3), width - 2 * s(6), top - s(5), TRUE);
  ::MoveWindow(LB, s(4), top + s(4), width - 2 * s(4), height - top - bottom - 2 * s(4), TRUE);
  ::MoveWindow(InstallButton, s(148), height - bottom + s(4), s(97), s(25), TRUE);
  // The list's item height is sent explicitly because a fixed owner-drawn list box asks
  // WM_MEASUREITEM only once, when it is created, and that happens before Create sets the scale.
  for (HWND h : {TopLabel, LB, InstallButton})
    ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(skin.Font()), TRUE);
  ::SendMessageA(LB, LB_SETITEMHEIGHT, 0, s(skin.Number("CheckListBox", "ItemHeight", 20)));
}

// Moved to a monitor of another scale: the system's suggested rectangle,
// everything laid out again for the new scale.
void InstallerWindow::DpiChanged(int dpi, const RECT& suggested) {
  // WM_DPICHANGED carries the new scale, so the skin is updated before Layout reads it.
  // Invalidating with erase makes WM_ERASEBKGND repaint the panels at their new heights.
  skin_.SetScale(menu::DisplayScale::FromDpi(dpi));
  ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void InstallerWindow::Show() {
  ::ShowWindow(Handle(), SW_SHOW);
  ::SetForegroundWindow(Handle());
  ::SetFocus(LB);
}

void InstallerWindow::FormCreate() {
  std::vector<std::string> items;
  {
    // The busy cursor covers only the discovery, not the filling of the list.
    win::BusyCursor busy;
    // A discovery that fails is reported; the folders found before it are listed.
    win::Guarded([&] { library::DiscoverPluginFolders(PluginDirs, library::NetscapePluginsValue::Read); });
    // This still runs after a failed discovery, because Guarded returns once the failure has been
    // reported.
    items = install::InstallerFolderList(PluginDirs);
  }
  for (const std::string& folder : items) {
    // The list has no LBS_SORT, so each string is appended at the end and its index matches its
    // position in items and so in listed_.
    const LRESULT i = ::SendMessageA(LB, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ::SendMessageA(LB, LB_SETITEMDATA, static_cast<WPARAM>(i), 1);  // checked
  }
  listed_ = std::move(items);
  ::SetWindowTextA(TopLabel, listed_.empty() ? kNothingFound : kCollected);
}

// Unchecked items hold 0. An index outside the list does not return 1, so it counts as unchecked.
bool InstallerWindow::Checked(int index) const {
  return ::SendMessageA(LB, LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 1;
}

const std::string& InstallerWindow::ItemText(int index) const {
  // A static empty string keeps the returned reference valid for an out-of-range index.
  static const std::string kNone;
  return index >= 0 && static_cast<size_t>(index) < listed_.size() ? listed_[static_cast<size_t>(index)] : kNone;
}

void InstallerWindow::ToggleItem(int index) {
  // LB_GETCURSEL gives -1 when nothing is selected, so a double click with no selection does
  // nothing.
  if (index < 0) return;
  ::SendMessageA(LB, LB_SETITEMDATA, static_cast<WPARAM>(index), Checked(index) ? 0 : 1);
  // Only the item's own rectangle is redrawn, without erase, because the owner draw paints the
  // whole item.
  RECT r;
  ::SendMessageA(LB, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  ::InvalidateRect(LB, &r, FALSE);
}

void InstallerWindow::InstallButtonClick() {
  win::BusyCursor busy;
  std::vector<install::ListItem> items;
  const int count = static_cast<int>(::SendMessageA(LB, LB_GETCOUNT, 0, 0));
  // The checked and unchecked items are both passed to PlanInstallRun, each with its text from
  // listed_.
  for (int i = 0; i < count; ++i) items.push_back({ItemText(i), Checked(i)});
  const auto calls = install::PlanInstallRun(items, PluginDirs);
  if (calls.empty()) {
    ShowSkinError(skin_, std::string(install::kErrorTitle), std::string(install::kNothingSelected));
    return;
  }
  // Each failing call is shown in a skin error box through the callback. On failure the window
  // stays open so the user can retry.
  const bool ok = library::RunInstallCalls(calls, [this](std::string_view title, std::string_view message) {
    ShowSkinError(skin_, std::string(title), std::string(message));
  });
  if (ok) {
    ::ShowWindow(Handle(), SW_HIDE);
    ShowSkinInfo(skin_, std::string(install::kInfoTitle), std::string(install::kInstalled));
    ::PostMessageA(Handle(), WM_CLOSE, 0, 0);
  }
}

void InstallerWindow::PaintPanels(HDC dc) {
  const Skin& skin = skin_;
  RECT client;
  ::GetClientRect(Handle(), &client);
  ::FillRect(dc, &client, skin.BackgroundBrush());
  // The panels span the client's real width but have the scaled band heights, so they match what
  // Layout assumed.
  skin.DrawPanel(dc, RECT{0, 0, client.right, skin.Scaled(kTopHeight)});
  skin.DrawPanel(dc, RECT{0, client.bottom - skin.Scaled(kBottomHeight), client.right, client.bottom});
}

LRESULT InstallerWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const Skin& skin = skin_;
  switch (msg) {
    // Returning 1 tells the system the background is erased, so the class brush is not painted
    // over the panels.
    case WM_ERASEBKGND: PaintPanels(reinterpret_cast<HDC>(wParam)); return 1;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // TopLabel is the only static control. With an empty list its text is kNothingFound, and it
      // is drawn in red.
      const bool nothing = ::SendMessageA(LB, LB_GETCOUNT, 0, 0) == 0;
      ::SetTextColor(dc, nothing ? RGB(255, 0, 0) : skin.Colour("Label", "Text", RGB(230, 230, 230)));
      ::SetBkColor(dc, skin.Colour("Panel", "Face", RGB(58, 58, 58)));
      // The panel brush paints the label's background outside its text, matching the top panel it
      // sits on.
      return reinterpret_cast<LRESULT>(skin.PanelBrush());
    }
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
          static_cast<UINT>(skin.Scaled(skin.Number("CheckListBox", "ItemHeight", 20)));
      return TRUE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_BUTTON) {
        skin.DrawButton(item);
      } else if (item.itemID != static_cast<UINT>(-1)) {
        const int index = static_cast<int>(item.itemID);
        skin.DrawCheckItem(item, ItemText(index), Checked(index));
      }
      return TRUE;
    }
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(skin.BackgroundBrush());
    case WM_VKEYTOITEM:
      // This message comes because of LBS_WANTKEYBOARDINPUT, with the caret's item in the high
      // word. Returning -2 stops the list's own handling, and -1 lets it act on the key.
      if (LOWORD(wParam) == VK_SPACE) {
        ToggleItem(HIWORD(wParam));
        return -2;  // handled
      }
      return -1;
    case WM_COMMAND:
      if (LOWORD(wParam) == kInstallButtonId) {
        InstallButtonClick();
        return 0;
      }
      // LBN_DBLCLK arrives because the list has LBS_NOTIFY.
      if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK) {
        ToggleItem(static_cast<int>(::SendMessageA(LB, LB_GETCURSEL, 0, 0)));
        return 0;
      }
      break;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_LBUTTONDOWN) {
        // A click on an item's check box toggles it.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::MapWindowPoints(Handle(), LB, &p, 1);
        // The point comes in the main window's client coordinates and is mapped into the list. A
        // click on another child lands outside the list, and the high word of the result is then
        // nonzero, so that click is ignored.
        const LRESULT hit = ::SendMessageA(LB, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
        if (HIWORD(hit) == 0 && p.x >= 0 && p.x < skin.Scaled(kCheckBoxHitWidth)) ToggleItem(LOWORD(hit));
      }
      break;
    // The new vertical DPI is in the high word of wParam, and the suggested window rectangle is in
    // lParam.
    case WM_DPICHANGED: DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_CLOSE: ::DestroyWindow(Handle()); return 0;
    case WM_DESTROY: win::Application::Instance().Terminate(); return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::installer

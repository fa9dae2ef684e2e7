#include "DriveDialog.h"

#include <cctype>
#include <optional>
#include <string>

#include "Application.h"
#include "Dpi.h"
#include "StarterResources.h"
#include "SystemLibraries.h"
#include "UserLocale.h"
#include "Volumes.h"
#include "Window.h"
#include "startup/StartupRules.h"

namespace qrvl::starter {
namespace {

constexpr int kClientWidth = 288;
constexpr int kClientHeight = 151;

// What the drive list shows for a drive: letter, colon and, where the volume
// answers at once, its label in brackets.
std::string DriveDisplayName(char letter) {
  std::string root = std::string(1, letter) + ":\\";
  std::string shown = std::string(1, letter) + ":";
  const UINT type = ::GetDriveTypeA(root.c_str());
  if (type == DRIVE_FIXED || type == DRIVE_CDROM || type == DRIVE_RAMDISK || type == DRIVE_REMOTE) {
    const std::optional<std::string> label = win::ReadVolumeLabel(root).Label;
    if (label && !label->empty()) shown += " [" + *label + "]";
  }
  return shown;
}

// Places a control in pixels of the layout (given for 100%) at the scale.
void PlaceInPixels(HWND dlg, int id, int x, int y, int w, int h, const menu::DisplayScale& s) {
  ::SetWindowPos(::GetDlgItem(dlg, id), nullptr, s.Length(x), s.Length(y), s.Length(w), s.Length(h),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool DriveDialog::ShowModal() {
  win::LoadCommonControls();  // it may come before any other dialog
  const INT_PTR r = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_DRIVEFORM), nullptr,
                                      &DriveDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  return r == IDOK;
}

void DriveDialog::FormCreate() {
  DriveLetter.clear();
  DriveIsCdRom = false;
  const startup::DriveFormTexts texts = startup::DriveDialogTexts(GetUserLanguageId());
  ::SetWindowTextW(hwnd_, std::wstring(texts.Caption).c_str());
  ::SetDlgItemTextW(hwnd_, IDC_DRIVELABEL, std::wstring(texts.Label).c_str());
  ::SetDlgItemTextW(hwnd_, IDOK, std::wstring(texts.Ok).c_str());
  ::SetDlgItemTextW(hwnd_, IDCANCEL, std::wstring(texts.Cancel).c_str());
  LayOut();
  FillDriveComboBox();
}

// The dialog's client area is 288 by 151 pixels at 100%, its controls placed
// in pixels (the dialog resource is in dialog units, which follow the font);
// all of it scaled for the display, as the system scales the dialog's font.
void DriveDialog::LayOut() {
  const menu::DisplayScale s = win::WindowScale(hwnd_);
  win::SetClientSizeCentred(hwnd_, s.Length(kClientWidth), s.Length(kClientHeight));
  PlaceInPixels(hwnd_, IDC_DRIVEGROUPBOX, 0, 0, kClientWidth, kClientHeight, s);
  // The label's box is wide enough for the longer, Dutch text, one line high.
  PlaceInPixels(hwnd_, IDC_DRIVELABEL, 16, 24, 250, 16, s);
  // A drop-down list's height includes its opened list: about ten drives
  // show before it scrolls.
  PlaceInPixels(hwnd_, IDC_DRIVECOMBOBOX, 24, 56, 217, 200, s);
  PlaceInPixels(hwnd_, IDOK, 55, 104, 75, 25, s);
  PlaceInPixels(hwnd_, IDCANCEL, 159, 104, 75, 25, s);
}

void DriveDialog::FillDriveComboBox() {
  HWND combo = ::GetDlgItem(hwnd_, IDC_DRIVECOMBOBOX);
  const DWORD mask = ::GetLogicalDrives();
  char current[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof current, current);
  const char currentLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(current[0])));
  int select = 0;
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('a' + i);
    const std::string name = DriveDisplayName(letter);
    const LRESULT index = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (index < 0) continue;
    ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(letter));
    if (letter == currentLetter) select = static_cast<int>(index);
  }
  ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void DriveDialog::OKButtonClick() {
  HWND combo = ::GetDlgItem(hwnd_, IDC_DRIVECOMBOBOX);
  const LRESULT index = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index != CB_ERR) {
    const char letter = static_cast<char>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    DriveLetter.assign(1, letter);
    DriveIsCdRom = ::GetDriveTypeA((DriveLetter + ":\\").c_str()) == DRIVE_CDROM;
  }
  ::EndDialog(hwnd_, IDOK);
}

void DriveDialog::CancelButtonClick() {
  DriveLetter.clear();
  DriveIsCdRom = false;
  ::EndDialog(hwnd_, IDCANCEL);
}

INT_PTR CALLBACK DriveDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DriveDialog* self = nullptr;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<DriveDialog*>(lParam);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
  } else {
    self = reinterpret_cast<DriveDialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;
  try {
    switch (msg) {
      case WM_INITDIALOG: self->FormCreate(); return TRUE;  // focus to the drive list, the first control in tab order
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
          self->OKButtonClick();
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {  // the button, Esc and the close box
          self->CancelButtonClick();
          return TRUE;
        }
        break;
    }
  } catch (const std::exception& e) {
    win::Application::Instance().ShowException(e);
  }
  return FALSE;
}

}  // namespace qrvl::starter

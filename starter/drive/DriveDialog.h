// Historical unit: frmDrive (TDriveForm).
// The question for the CD-ROM drive, asked when the program's own folder
// holds no course. Dutch or English after the user's locale.
#pragma once

#include <windows.h>

#include <string>

namespace qrvl::starter {

class DriveDialog {
 public:
  // Shows the dialog modally; true when closed with OK.
  bool ShowModal();

  std::string DriveLetter;  // one letter, or empty
  bool DriveIsCdRom = false;

 private:
  HWND hwnd_ = nullptr;

  void FormCreate();
  void OKButtonClick();
  void CancelButtonClick();
  void LayOut();
  void FillDriveComboBox();

  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

}  // namespace qrvl::starter

// Historical unit: the SaveDialog component of MainFormUnit (TMainForm).
// The save-file dialog for the session report.
#pragma once

#include <windows.h>

#include <string>

namespace qrvl::starter {

// "*.qrvlrpt" files; asks before overwriting, and keeps the name chosen last
// for the next time it is shown.
class ReportSaveDialog {
 public:
  // True when the user chose a name; false when cancelled.
  bool Execute(HWND owner);
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

}  // namespace qrvl::starter

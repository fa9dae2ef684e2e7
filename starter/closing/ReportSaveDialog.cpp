#include "ReportSaveDialog.h"

#include <commdlg.h>

#include <vector>

#include "Errors.h"
#include "SystemLibraries.h"

namespace qrvl::starter {
namespace {

// The dialog writes the chosen name into our buffer; with the Explorer-style
// dialog a name may be far longer than MAX_PATH, and this is room enough.
constexpr size_t kFileNameBufferSize = 4096;

}  // namespace

bool ReportSaveDialog::Execute(HWND owner) {
  std::vector<char> name(kFileNameBufferSize, '\0');
  fileName_.copy(name.data(), name.size() - 1);  // preset with the name chosen last
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "*.qrvlrpt\0*.qrvlrpt\0";
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrDefExt = "qrvlrpt";
  // OFN_NOCHANGEDIR: the starter keeps no hold on the user's folder.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  // Linked on first use: only the end of a session needs the dialog.
  using SaveFileNameFunction = BOOL(WINAPI*)(OPENFILENAMEA*);
  const auto getSaveFileName = win::SystemFunctionAs<SaveFileNameFunction>("comdlg32.dll", "GetSaveFileNameA");
  if (getSaveFileName == nullptr) win::ThrowLastError("Cannot show the save dialog");
  if (!getSaveFileName(&ofn)) return false;
  fileName_ = name.data();
  return true;
}

}  // namespace qrvl::starter

// Historical unit: SvSkinDialogs, frmSvSkinError, frmSvSkinInfo (TSvSkinErrorForm, TSvSkinInfoForm).
// The installer's skinned message dialogs: an error and an information box,
// each with a stock icon, the message and an OK button.
#pragma once

#include <windows.h>

#include <string>

#include "Window.h"

namespace qrvl::installer {

class SkinMessageDialog : public win::Window {
 public:
  std::string TitleText;
  std::string MessageText;
  void ShowModal();

 protected:
  SkinMessageDialog(const char* className, LPCSTR stockIcon, bool wrapMessage)
      : className_(className), stockIcon_(stockIcon), wrap_(wrapMessage) {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  const char* className_;
  LPCSTR stockIcon_;
  bool wrap_;
  HICON Image = nullptr;
  HWND MessageLabel = nullptr;
  HWND OKButton = nullptr;
  bool closed_ = false;

  void FormCreate();
  void FormShow();
  void OKButtonClick() { closed_ = true; }
};

class SkinErrorDialog : public SkinMessageDialog {
 public:
  SkinErrorDialog() : SkinMessageDialog("TSvSkinErrorForm", IDI_HAND, true) {}
};

class SkinInfoDialog : public SkinMessageDialog {
 public:
  SkinInfoDialog() : SkinMessageDialog("TSvSkinInfoForm", IDI_ASTERISK, false) {}
};

void ShowSkinError(const std::string& title, const std::string& message);
void ShowSkinInfo(const std::string& title, const std::string& message);

}  // namespace qrvl::installer

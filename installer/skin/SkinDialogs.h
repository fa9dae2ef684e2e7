// Historical unit: SvSkinDialogs, frmSvSkinError, frmSvSkinInfo (TSvSkinErrorForm, TSvSkinInfoForm).
// The installer's skinned message dialogs: an error and an information box,
// each with a stock icon, the message and an OK button.
#pragma once

#include <windows.h>

#include <string>

#include "Window.h"

namespace qrvl::installer {
class Skin;
}

namespace qrvl::installer {

// Each dialog draws with the skin of the window that shows it, at that
// window's scale.
class SkinMessageDialog : public win::Window {
 public:
  std::string TitleText;
  std::string MessageText;
  void ShowModal();

 protected:
  SkinMessageDialog(const Skin& skin, const char* className, LPCSTR stockIcon, bool wrapMessage)
      : skin_(skin), className_(className), stockIcon_(stockIcon), wrap_(wrapMessage) {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  const Skin& skin_;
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
  explicit SkinErrorDialog(const Skin& skin) : SkinMessageDialog(skin, "TSvSkinErrorForm", IDI_HAND, true) {}
};

class SkinInfoDialog : public SkinMessageDialog {
 public:
  explicit SkinInfoDialog(const Skin& skin) : SkinMessageDialog(skin, "TSvSkinInfoForm", IDI_ASTERISK, false) {}
};

void ShowSkinError(const Skin& skin, const std::string& title, const std::string& message);
void ShowSkinInfo(const Skin& skin, const std::string& title, const std::string& message);

}  // namespace qrvl::installer

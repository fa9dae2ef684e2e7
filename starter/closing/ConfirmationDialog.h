// Historical unit: BevestigingsFormUnit (TBevestigingsForm).
// The starter's yes/no question: a small dark dialog whose caption and button
// captions come from the course's UI texts, like the questions themselves.
#pragma once

#include <string>

#include "FlatTextButton.h"
#include "Handles.h"
#include "Window.h"
#include "menu/DisplayScale.h"
#include "menu/UiTextTable.h"

namespace qrvl::starter {

inline constexpr const char* kConfirmationWindowClass = "TBevestigingsForm";

class ConfirmationDialog : public win::Window {
 public:
  ConfirmationDialog() = default;
  // The window goes before the fonts and the brush it uses.
  ~ConfirmationDialog() override { DestroyHandle(); }

  // The window with its controls, hidden, caption " ".
  void Create();
  // Shows the dialog until a button answers or it is closed; the modal
  // result: IDYES, IDNO, or IDCANCEL when closed without an answer.
  int ShowModal();

  void SetCaption(const std::string& caption);
  void SetQuestion(const std::string& text);

  FlatTextButton YesButton;
  FlatTextButton NoButton;
  HWND QuestionBox = nullptr;
  HWND DummyButton = nullptr;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  win::UniqueGdiObject background_;
  win::UniqueGdiObject regularFont_;
  win::UniqueGdiObject boldFont_;
  int modalResult_ = 0;
  bool answered_ = false;

  void CreateControls(const menu::DisplayScale& scale);
  void SetModalResult(int result);
  HFONT Regular() const { return static_cast<HFONT>(regularFont_.Get()); }
  HFONT Bold() const { return static_cast<HFONT>(boldFont_.Get()); }

  void FormMouseMove();
  void QuestionBoxMouseMove();
  void YesButtonMouseMove();
  void NoButtonMouseMove();
  void YesButtonClick();
  void NoButtonClick();
};

// Asks text with the dialog, its caption and buttons from the course's UI
// texts; true when the user chose the yes button.
bool AskConfirmation(const menu::UiTextTable& texts, const std::string& text);

}  // namespace qrvl::starter

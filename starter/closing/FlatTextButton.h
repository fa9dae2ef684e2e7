// Historical unit: BrowserPlugInSpeedButton (TBrowserPlugInSpeedButton).
// A flat text button that lets its parent's background show through, with the
// hand cursor. It has no hover state, so it never draws a hover frame: the
// only change under the pointer is the one its owner makes (a bold font).
#pragma once

#include <functional>
#include <string>

#include "Window.h"

namespace qrvl::starter {

inline constexpr const char* kSpeedButtonClass = "TBrowserPlugInSpeedButton";

class FlatTextButton : public win::Window {
 public:
  void Create(HWND parent, int left, int top, int width, int height);

  // The caption is the window text; an '&' marks its key, as on a button.
  void SetCaption(const std::string& caption);
  // The font is the owner's; a change repaints the button.
  void SetFont(HFONT font);
  void SetFontColor(COLORREF color) { fontColor_ = color; }

  std::function<void()> OnClick;
  std::function<void()> OnMouseMove;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  HFONT font_ = nullptr;
  COLORREF fontColor_ = RGB(0, 0, 0);
  bool tracking_ = false;  // the left button went down on us
  bool down_ = false;      // ... and the pointer is still over us

  void Paint(HDC dc);
  void PaintParentBackground(HDC dc);
  void MouseMove(int x, int y);
  void MouseUp();
  bool Inside(int x, int y) const;
  void Click();
};

}  // namespace qrvl::starter

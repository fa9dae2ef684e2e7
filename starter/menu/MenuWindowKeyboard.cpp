// The picture menu without a mouse. On the start screen Enter starts as a
// click on the start area does and F1 opens the help; on the menu Tab,
// Shift+Tab and the arrow keys move the highlight over the items in reading
// order, Enter or Space press and activate the highlighted item, and Esc
// goes to the end item's closing flow. The highlight is the pointer's too.
#include "MenuWindow.h"

namespace qrvl::starter {

using menu::MenuItem;

bool MenuWindow::KeyDown(WPARAM key, LPARAM flags) {
  // A held key repeats; moving repeats, starting or activating must not.
  const bool repeated = (flags & (LPARAM{1} << 30)) != 0;
  if (mainStartVisible_) {
    switch (key) {
      case VK_RETURN:
        if (!repeated) StartFromKeyboard();
        return true;
      case VK_F1:
        if (!repeated) OpenHelpPage();
        return true;
      case VK_ESCAPE:  // only a test-only course has an end on its start screen
        if (!repeated && context_.TestOnly) EndSession();
        return true;
      default: return false;
    }
  }
  if (buttonDownOnHighlight_) return true;  // the mouse holds the highlight until its button is released
  switch (key) {
    case VK_TAB:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_LEFT:
    case VK_UP: {
      const bool backwards = key == VK_LEFT || key == VK_UP || (key == VK_TAB && ::GetKeyState(VK_SHIFT) < 0);
      const MenuItem item = menu::NextItemInReadingOrder(HighlightedItem(), backwards);
      HighlightItem(item);
      Announce(item);
      return true;
    }
    case VK_RETURN:
    case VK_SPACE:
      if (!repeated) ActivateHighlighted();
      return true;
    case VK_ESCAPE:
      if (!repeated) {
        Announce(MenuItem::End);
        EndSession();
      }
      return true;
    default: return false;
  }
}

MenuItem MenuWindow::HighlightedItem() const { return highlight_.Item; }

// As a click: the pressed picture first, then the item's action (which for
// practice and test still happens only once).
void MenuWindow::ActivateHighlighted() {
  const MenuItem item = HighlightedItem();
  if (item == MenuItem::None) return;
  Announce(item);
  HighLightImageMouseDown();
  HighLightImageMouseUp();
}

void MenuWindow::StartFromKeyboard() {
  if (context_.TestOnly)
    LaunchCoursePage(CoursePart::Test);
  else
    SwitchToMenu();
}

}  // namespace qrvl::starter

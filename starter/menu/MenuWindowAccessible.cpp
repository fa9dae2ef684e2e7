// The menu window's part in accessibility: the item the keyboard moved to
// or activated becomes the client area's name (MenuAccessible), announced
// as a name change and a focus event.
#include "MenuAccessible.h"
#include "MenuWindow.h"

namespace qrvl::starter {

void MenuWindow::Announce(menu::MenuItem item) {
  const std::string_view name = menu::AccessibleItemName(item);
  *accessibleName_ = std::wstring(name.begin(), name.end());  // plain ASCII names
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Handle(), OBJID_CLIENT, CHILDID_SELF);
  ::NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

LRESULT MenuWindow::AccessibleObject(WPARAM wParam, LPARAM lParam) {
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) return Window::HandleMessage(WM_GETOBJECT, wParam, lParam);
  IAccessible* accessible = CreateMenuAccessible(Handle(), accessibleName_);
  if (!accessible) return Window::HandleMessage(WM_GETOBJECT, wParam, lParam);
  const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, accessible);
  accessible->Release();  // LresultFromObject holds its own reference
  return result;
}

}  // namespace qrvl::starter

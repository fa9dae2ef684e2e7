// What a screen reader learns of the menu window. The window is pictures
// only, so the system's own description of its client area (named by the
// window's text, the course title) is kept and one thing is added: while the
// window has an item to announce, that item's name is the client area's name.
#pragma once

#include <oleacc.h>

#include <memory>
#include <string>

namespace qrvl::starter {

// The system's accessible object of the window's client area with the name
// taken from `name` while it is not empty; one reference, for the caller to
// release. Null when the system has no such object. (Its interface id is
// __uuidof(IAccessible): mingw's oleacc import library gives IID_IAccessible
// as the address of an import thunk, not of the id.)
IAccessible* CreateMenuAccessible(HWND hwnd, std::shared_ptr<const std::wstring> name);

}  // namespace qrvl::starter

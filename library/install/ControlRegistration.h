// Historical unit: SvQuorvel (the check before the registration tool).
// Whether the player control's own registration, the entries its
// DllRegisterServer and the type library registration write, is in place for
// a control file: then starting the registration tool would change nothing.
#pragma once

#include <string>

namespace qrvl::library {

// True when every entry the control's registration writes reads back, value
// by value and exactly, as that registration would write it for `server`
// (the class, its in-process server and threading model, its programmatic
// identifier, the type library and its interface). A missing key or value, a
// value of another type or any other text is false.
[[nodiscard]] bool ControlRegistrationIsCurrent(const std::string& server);

}  // namespace qrvl::library

// Historical unit: SvDialogs.
#pragma once

#include <string_view>

namespace qrvl::starter {

// A modal error box with an error icon and one OK button.
void ShowErrorDialog(std::wstring_view caption, std::wstring_view message);

}  // namespace qrvl::starter

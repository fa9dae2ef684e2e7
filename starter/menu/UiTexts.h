// Historical unit: VertaalUnit.
// The course's UI texts, read from the CD when the menu window is created.
#pragma once

#include <string>

#include "StarterContext.h"
#include "menu/UiLines.h"

namespace qrvl::starter {

// Creates the (empty) table, then fills it from the UI text file under the
// context's content root. Throws PlatformError when the file cannot be read;
// the table then stays empty and every text is the empty string.
void LoadUiTexts(const StarterContext& context);
// The line of the file; empty when the file is shorter.
const std::string& UiText(menu::UiLine line);
// Line n of the file, counted from 0; empty when out of range.
const std::string& UiText(int n);
void FreeUiTexts();

}  // namespace qrvl::starter

// Historical unit: VertaalUnit.
// The course's UI texts, read from the CD when the menu window is created.
#pragma once

#include "StarterContext.h"
#include "menu/UiTextTable.h"

namespace qrvl::starter {

// Empties `texts`, then fills it from the UI text file under the context's
// content root. Throws PlatformError when the file cannot be read; the table
// then stays empty and every text is the empty string.
void LoadUiTexts(const StarterContext& context, menu::UiTextTable& texts);

}  // namespace qrvl::starter

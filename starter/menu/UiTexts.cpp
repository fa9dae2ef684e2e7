/*
 * Reads the course's UI text file from the content root and parses its bytes into the menu's text
 * table.
 */
#include "UiTexts.h"

#include "Files.h"
#include "startup/ContentPaths.h"

namespace qrvl::starter {

void LoadUiTexts(const StarterContext& context, menu::UiTextTable& texts) {
  texts.Clear();
  const std::vector<uint8_t> bytes = win::ReadFileBytes(context.ContentPath(startup::kUiTextFile));
  texts = menu::UiTextTable::Parse(bytes);
}

}  // namespace qrvl::starter

#include "UiTexts.h"

#include "Files.h"
#include "menu/UiTextTable.h"
#include "startup/ContentPaths.h"

namespace qrvl::starter {
namespace {

// One table for the starter: the menu window and every question it asks read
// it, from the menu window's creation to its end.
menu::UiTextTable g_uiTexts;

}  // namespace

void LoadUiTexts(const StarterContext& context) {
  g_uiTexts.Clear();
  const std::vector<uint8_t> bytes = win::ReadFileBytes(context.ContentPath(startup::kUiTextFile));
  g_uiTexts = menu::UiTextTable::Parse(bytes);
}

const std::string& UiText(menu::UiLine line) { return g_uiTexts.Text(line); }
const std::string& UiText(int n) { return g_uiTexts.Text(n); }

void FreeUiTexts() { g_uiTexts.Clear(); }

}  // namespace qrvl::starter

#include "UiTexts.h"

#include "Files.h"
#include "MenuWindow.h"
#include "menu/UiTextTable.h"
#include "startup/StartupRules.h"

namespace qrvl::starter {
namespace {

menu::UiTextTable g_uiTexts;

}  // namespace

void LoadUiTexts() {
  g_uiTexts.Clear();
  const std::vector<uint8_t> bytes = win::ReadFileBytes(ContentRoot + std::string(startup::kUiTextFile));
  g_uiTexts = menu::UiTextTable::Parse(bytes);
}

const std::string& UiText(int n) { return g_uiTexts.Text(n); }

void FreeUiTexts() { g_uiTexts.Clear(); }

}  // namespace qrvl::starter

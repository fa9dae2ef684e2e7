#include <gtest/gtest.h>

#include <set>
#include <string>

#include "menu/ProductConfig.h"
#include "startup/StartupRules.h"
#include "text/AnsiText.h"

using namespace qrvl::menu;

// The profile labels are all accepted, no label stands in two rows, and
// exactly two accepted labels have no row.
TEST(ProductConfig, ProfileLabelsAreAcceptedAndDistinct) {
  std::set<std::string> rowLabels;
  for (const LayoutProfile& row : LayoutProfileRows()) {
    for (std::string_view l : row.Labels) {
      if (l.empty()) continue;
      EXPECT_TRUE(rowLabels.insert(std::string(l)).second) << l;
      EXPECT_TRUE(qrvl::startup::IsAcceptedCdLabel(l)) << l;
    }
  }
  EXPECT_EQ(rowLabels.size(), 14u);
  std::set<std::string> accepted;
  for (std::string_view l : AcceptedCdLabels()) {
    EXPECT_EQ(std::string(l), qrvl::text::UpperAscii(l));
    accepted.insert(std::string(l));
  }
  EXPECT_EQ(accepted.size(), 16u);
}

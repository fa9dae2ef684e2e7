/*
 * Checks how VersionToNumber packs dotted version texts into one 32-bit number, the install
 * decision made from two such numbers, and the helpers that normalize version texts and build
 * version query paths.
 */
#include <gtest/gtest.h>

#include "install/VersionRules.h"

using namespace qrvl::install;

TEST(VersionToNumber, PackingTable) {
  struct Case {
    const char* version;
    std::optional<int32_t> number;
  };
  // Each case is checked on its own: nullopt marks a text the function rejects, while 0 and
  // partial numbers are accepted results, as for "7" and "1.7.9".
  const Case cases[] = {
      {"1.7.9.116", 10709116},
      {"1.7.9.174", 10709174},
      {"2.0.0.0", 20000000},
      {"1.10.12.5", 11012005},
      {"n/a", 0},
      {"", 0},
      {"7", 0},
      {"1.7", 1},
      {"1.7.9", 107},
      {"1.100.2.3", 102003},  // a three-digit minor is dropped
      {"1.7.9.1234", 10709},  // a four-digit build is dropped
      {"1.7.9.12", 10709012},
      {"1.7.9.1", 10709001},
      {"213.99.99.999", 2139999999},
      {"1.7.9.", 10709},            // empty build adds nothing
      {"1.7.9.1.2", std::nullopt},  // "1.2" is appended: not a number
      {"1.7b.9.116", std::nullopt},
      {"300.7.9.116", std::nullopt},  // a letter; beyond 32 bits
      {"1.7.9.116b", 10709},          // a four-character build adds nothing, letter or not
      {"215.0.0.0", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionToNumber(c.version), c.number) << c.version;
}

TEST(VersionToNumber, DecisionsAgainstTheStartersVersion) {
  // Every installed version below is compared with this one, which packs to 10709116 in the table
  // above.
  const int32_t carried = *VersionToNumber("1.7.9.116");
  struct Case {
    const char* installed;
    InstallDecision decision;
  };
  // "1.7.9" packs to 107, far below the carried number, so it is installed over like an older
  // build.
  const Case cases[] = {
      {"1.7.9.99", InstallDecision::Install},
      {"1.7.9.116", InstallDecision::UpToDate},
      {"1.8.0.0", InstallDecision::InstalledIsNewer},
      {"n/a", InstallDecision::Install},  // no version information: always replaced
      {"1.7.9", InstallDecision::Install},
  };
  // Each installed text here packs to a number, so the dereference has a value.
  for (const Case& c : cases)
    EXPECT_EQ(DecideByNumbers(*VersionToNumber(c.installed), carried), c.decision) << c.installed;
}

TEST(VersionText, CommasAndBlanks) {
  EXPECT_EQ(NormalizeVersionText("1, 7, 9, 116"), "1.7.9.116");
  EXPECT_EQ(NormalizeVersionText(" 1 .7"), "1.7");
  EXPECT_EQ(NormalizeVersionText("n/a"), "n/a");
}

// Language and code page are each written as four upper-case hex digits, zero-padded, before the
// string's name.
TEST(VersionText, QueryPath) {
  EXPECT_EQ(VersionStringPath(0x0409, 0x04B0, "ProductVersion"), "\\StringFileInfo\\040904B0\\ProductVersion");
  EXPECT_EQ(VersionStringPath(0x0409, 1252, "ProductVersion"), "\\StringFileInfo\\040904E4\\ProductVersion");
  EXPECT_EQ(VersionStringPath(0xabc, 0, "X"), "\\StringFileInfo\\0ABC0000\\X");
}

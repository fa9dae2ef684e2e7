/*
 * Tests NextReportEntryName and IsStorableBase. NextReportEntryName picks the "base_number" name
 * for a newly stored result, and once the base already has five entries it also names one to
 * delete first. IsStorableBase decides whether a base may be stored at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lexicon/ReportEntryNames.h"

using namespace qrvl::lexicon;

using Names = std::vector<std::string>;

// The new name is the base, an underscore, and one more than the greatest suffix, or 100000 when
// the base has none. Only names with exactly this base, in the same case, followed by an
// underscore and digits take part. With five such names the first-numbered one is marked for
// deletion. 2147483647 becomes 2147483648, so the number does not wrap at 32 bits.
TEST(NextReportEntryName, Cases) {
  struct Case {
    const char* base;
    Names entries;
    const char* add;
    const char* deleteFirst;
  };
  const Case cases[] = {
      {"ex1", {}, "ex1_100000", ""},
      {"ex1", {"rehearsal.txt"}, "ex1_100000", ""},
      {"ex1", {"ex1_100000"}, "ex1_100001", ""},
      {"ex1", {"ex1_100003", "ex1_100001", "ex1_100002", "ex1_100000"}, "ex1_100004", ""},
      {"ex1", {"ex1_100000", "ex1_100001", "ex1_100002", "ex1_100003", "ex1_100004"}, "ex1_100005", "ex1_100000"},
      // Other bases, and names whose rest is not a whole number, are passed over.
      {"ex1",
       {"ex10_100000", "ex1x_100009", "ex2_100007", "EX1_100003", "ex1_", "ex1_extra", "ex1_2_3"},
       "ex1_100000",
       ""},
      {"ex1", {"ex1_results_1", "ex1_100000"}, "ex1_100001", ""},
      {"a_b", {"a_b_100000", "a_100005", "a_b_c_1"}, "a_b_100001", ""},
      // Numbers are compared as decimal text.
      {"ex1", {"ex1_0100007"}, "ex1_100008", ""},
      {"ex1", {"ex1_99999", "ex1_100000"}, "ex1_100000", ""},
      {"ex1", {"ex1_2147483647"}, "ex1_2147483648", ""},
      {"", {"_100000"}, "_100001", ""},
  };
  for (const Case& c : cases) {
    const ReportEntryName n = NextReportEntryName(c.base, c.entries);
    EXPECT_EQ(n.NameToAdd, c.add) << c.base << " " << c.entries.size();
    EXPECT_EQ(n.NameToDeleteFirst, c.deleteFirst) << c.base << " " << c.entries.size();
  }
}

// Seven stores of ex1: stores six and seven each delete the lowest number, leaving 100002 to
// 100006. rehearsal.txt and ex2_100000 are never touched.
TEST(NextReportEntryName, ABaseKeepsItsFiveNewestEntries) {
  Names archive = {"rehearsal.txt", "ex2_100000"};
  for (int store = 1; store <= 7; ++store) {
    const ReportEntryName n = NextReportEntryName("ex1", archive);
    if (!n.NameToDeleteFirst.empty()) {
      archive.erase(std::find(archive.begin(), archive.end(), n.NameToDeleteFirst));
    }
    archive.push_back(n.NameToAdd);
    if (store == 1) {
      EXPECT_EQ(n.NameToAdd, "ex1_100000");
    }
    if (store == 6) {
      EXPECT_EQ(n.NameToDeleteFirst, "ex1_100000");
      EXPECT_EQ(n.NameToAdd, "ex1_100005");
    }
  }
  EXPECT_EQ(archive, (Names{"rehearsal.txt", "ex2_100000", "ex1_100002", "ex1_100003", "ex1_100004", "ex1_100005",
                            "ex1_100006"}));
}

// The accepted samples include blanks inside, a cp1252 byte, a dot, and exactly
// kMaxStoredBaseBytes bytes. The rejected ones are empty or too long, or hold line breaks, a tab,
// NUL, DEL, a path separator, a colon, a wildcard, a pipe, angle brackets or quotes, start with a
// blank, or are "." or "..".
TEST(ReportEntryNames, StorableBasesMakeOnePlainNameThatListsAsOneLine) {
  for (const std::string& ok :
       std::vector<std::string>{"meaning", "les 1", "caf\xe9", "a.b", std::string(kMaxStoredBaseBytes, 'x')}) {
    EXPECT_TRUE(IsStorableBase(ok)) << ok;
  }
  for (const std::string& bad : std::vector<std::string>{
           std::string(), std::string(kMaxStoredBaseBytes + 1, 'x'), std::string("a\nb"), std::string("a\rb"),
           std::string("a\tb"), std::string("a\0b", 3), std::string("../x"), std::string(".."), std::string("."),
           std::string("a/b"), std::string("a\\b"), std::string("c:x"), std::string("a*"), std::string("a?"),
           std::string("a|b"), std::string("<a>"), std::string("\"a\""), std::string(" a"), std::string("a\x7f")}) {
    EXPECT_FALSE(IsStorableBase(bad)) << bad;
  }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lexicon/testing/CountdownReportFiles.h"
#include "lexicon/ReportSession.h"
#include "zip/ZipReader.h"

using namespace qrvl;
using namespace qrvl::lexicon;
using qrvl::lexicon::test::CountdownReportFiles;

namespace {

const std::string kFolder = "C:\\Temp\\Quorvel\\";
const std::string kFirstArchive = kFolder + "~tempo0.QRVL_REP";
const std::string kResult = "C:\\Player\\result.txt";

std::vector<uint8_t> SessionBytes(std::string_view s) { return {s.begin(), s.end()}; }

struct Session {
  CountdownReportFiles files;
  ReportSession report{ReportSessionSetup{&files, [] { return kFolder; }, {}, {}}};

  // The archive as the player would read it.
  zip::ZipReader Reader(std::vector<uint8_t>& keep) const {
    keep = files.Files.at(report.ReportPath());
    zip::ZipReader reader;
    EXPECT_EQ(reader.Open(keep), zip::ZipError::None);
    return reader;
  }
  std::vector<std::string> EntryNames() const {
    std::vector<uint8_t> bytes;
    std::vector<std::string> names;
    const zip::ZipReader reader = Reader(bytes);
    for (const auto& e : reader.Entries()) names.push_back(e.Name);
    return names;
  }
  std::string Entry(const std::string& name) const {
    std::vector<uint8_t> bytes, data;
    const zip::ZipReader reader = Reader(bytes);
    EXPECT_EQ(reader.Extract(name, data, kReportPassword), zip::ZipError::None) << name;
    return {data.begin(), data.end()};
  }
  std::string Store(const std::string& base, const std::string& content) {
    files.Files[kResult] = SessionBytes(content);
    return report.StoreReportEntry(base, kResult);
  }
};

// A report as the player saves it: keys K1 and K2, the rehearsal list "a b"
// and one result, ex1_100000 "done".
void SaveReport(std::vector<uint8_t>& saved) {
  Session first;
  ASSERT_EQ(first.report.OpenReport("K1", "K2", "1"), "OK");
  ASSERT_EQ(first.report.AddRehearsalEntry("a", "b"), "OK");
  ASSERT_EQ(first.Store("ex1", "done"), "OK");
  saved = first.files.Files.at(first.report.ReportPath());
}

// The fault-injection walk: runs `act` on a fresh session made by `prepare`
// with the file operations failing at their first step, then at the second,
// and so on, until a run has no step left to fail. `check` looks at what each
// run left (the failing step cleared) and says whether the change went
// through; the run that nothing failed must have gone through.
template <typename Prepare, typename Act, typename Check>
void WalkFailurePoints(const std::string& name, Prepare prepare, Act act, Check check) {
  int points = 0;
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE("failing step " + std::to_string(failAt));
    Session s;
    prepare(s);
    if (::testing::Test::HasFatalFailure()) return;
    s.files.Steps = 0;
    s.files.FailAt = failAt;
    const auto outcome = act(s);
    s.files.FailAt = 0;
    const bool wentThrough = check(s, outcome);
    if (s.files.Steps < failAt) {
      EXPECT_TRUE(wentThrough);
      break;
    }
    ++points;
  }
  EXPECT_GE(points, 5);
  ::testing::Test::RecordProperty("injection points: " + name, points);
}

}  // namespace

TEST(ReportSession, OpenReportCreatesTheArchiveWithListAndComment) {
  Session s;
  EXPECT_EQ(s.report.GetReportFileName(), "");
  EXPECT_EQ(s.report.OpenReport("A", "B", " 4242 "), "OK");
  EXPECT_TRUE(s.report.IsReportOpen());
  EXPECT_EQ(s.report.ClientWindowHandle(), 4242);
  EXPECT_EQ(s.report.ReportPath(), kFirstArchive);
  EXPECT_EQ(s.report.GetReportFileName(), kFirstArchive);
  EXPECT_EQ(s.EntryNames(), std::vector<std::string>{"rehearsal.txt"});
  EXPECT_EQ(s.Entry("rehearsal.txt"), " \r\n");
  std::vector<uint8_t> keep;
  EXPECT_EQ(s.Reader(keep).Comment(), "A\tB");
  // The list in memory is not the archive's blank line.
  EXPECT_EQ(s.report.SendRehearsalList(), "*");
}

TEST(ReportSession, OpenReportArgumentsAndWindowHandle) {
  struct Case {
    const char* key1;
    const char* key2;
    const char* window;
    const char* reply;
    bool archiveMade;
    bool open;
  };
  const Case cases[] = {
      {"", "B", "7", "*", false, false},  {"A", "", "7", "*", false, false},  {"A", "B", "", "*", false, false},
      {"A", "B", "0", "*", true, false},  {"A", "B", "-3", "*", true, false}, {"A", "B", "x1", "*", true, false},
      {"A", "B", "12", "OK", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key1) + "|" + c.key2 + "|" + c.window);
    Session s;
    EXPECT_EQ(s.report.OpenReport(c.key1, c.key2, c.window), c.reply);
    EXPECT_EQ(s.files.Files.count(kFirstArchive), c.archiveMade ? 1u : 0u);
    EXPECT_EQ(s.report.IsReportOpen(), c.open);
    if (c.archiveMade) {
      std::vector<uint8_t> keep;
      EXPECT_EQ(s.Reader(keep).Comment(), "A\tB");  // written before the window is read
    }
  }
}

TEST(ReportSession, OtherKeysStartANewArchiveAndEmptyTheList) {
  Session s;
  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
  ASSERT_EQ(s.report.AddRehearsalEntry("huis", "house"), "OK");
  ASSERT_EQ(s.Store("ex1", "result"), "OK");

  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");  // same keys: kept
  EXPECT_EQ(s.EntryNames(), (std::vector<std::string>{"rehearsal.txt", "ex1_100000"}));
  EXPECT_EQ(s.report.SendRehearsalList(), "\"huis\thouse\"");

  ASSERT_EQ(s.report.OpenReport("A", "C", "1"), "OK");
  EXPECT_EQ(s.report.ReportPath(), kFirstArchive);  // the old file went first, so the name is free again
  EXPECT_EQ(s.EntryNames(), std::vector<std::string>{"rehearsal.txt"});
  EXPECT_EQ(s.report.SendRehearsalList(), "*");
  EXPECT_EQ(s.files.Files.size(), 1u);
}

TEST(ReportSession, RehearsalListEditsAreSavedInTheArchive) {
  Session s;
  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
  EXPECT_EQ(s.report.AddRehearsalEntry("a", "b"), "OK");
  EXPECT_EQ(s.report.AddRehearsalEntry("A", "B"), "OK");  // the same, other letter case
  EXPECT_EQ(s.report.AddRehearsalEntry("c", "d"), "OK");
  EXPECT_EQ(s.Entry("rehearsal.txt"), "a\tb\r\nc\td\r\n");
  EXPECT_EQ(s.report.SendRehearsalList(), "\"a\tb\",\"c\td\"");

  const int renames = s.files.Renames;
  EXPECT_EQ(s.report.RemoveRehearsalEntry("x", "y"), "OK");
  EXPECT_EQ(s.files.Renames, renames);  // nothing to write
  EXPECT_EQ(s.report.RemoveRehearsalEntry("C", "D"), "OK");
  EXPECT_EQ(s.Entry("rehearsal.txt"), "a\tb\r\n");
}

TEST(ReportSession, AFailingListWriteIsReportedAndTheListKeepsTheChange) {
  Session s;
  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
  s.files.Steps = 0;
  s.files.FailAt = 1;
  EXPECT_THROW(s.report.AddRehearsalEntry("a", "b"), ReportFailure);
  EXPECT_EQ(s.report.Rehearsal().Entries(), std::vector<std::string>{"a\tb"});
  EXPECT_EQ(s.Entry("rehearsal.txt"), " \r\n");
}

TEST(ReportSession, StoresKeepFiveEntriesPerBaseOldestFirstOut) {
  Session s;
  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
  for (int i = 0; i < 6; ++i) ASSERT_EQ(s.Store("ex1", "result " + std::to_string(i)), "OK") << i;
  ASSERT_EQ(s.Store("ex2", "other"), "OK");
  EXPECT_EQ(s.files.Files.count(kResult), 0u);  // stored, so the player's file is gone
  std::vector<std::string> names = s.EntryNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ex1_100001", "ex1_100002", "ex1_100003", "ex1_100004", "ex1_100005",
                                             "ex2_100000", "rehearsal.txt"}));
  EXPECT_EQ(s.Entry("ex1_100005"), "result 5");
  EXPECT_EQ(s.Entry("ex1_100001"), "result 1");
}

TEST(ReportSession, StoreRefusalsKeepThePlayersFile) {
  Session s;
  s.files.Files[kResult] = SessionBytes("r");
  EXPECT_EQ(s.report.StoreReportEntry("ex1", kResult), "*");  // no archive yet
  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
  EXPECT_EQ(s.report.StoreReportEntry("ex1", "C:\\Player\\missing.txt"), "*");
  EXPECT_EQ(s.Store("sub\\ex1", "r"), "*");  // entry names have no folder part
  EXPECT_EQ(s.files.Files.count(kResult), 1u);
  EXPECT_EQ(s.EntryNames(), std::vector<std::string>{"rehearsal.txt"});

  // A name that only begins like the base is passed over, not a failure.
  ASSERT_EQ(s.Store("ex1_a", "other base"), "OK");
  EXPECT_EQ(s.Store("ex1", "r"), "OK");
  EXPECT_EQ(s.Entry("ex1_100000"), "r");
}

// A failure at any step of writing a store leaves every earlier result
// readable, answers "*" exactly when the result did not get in, and keeps the
// player's file until it did.
TEST(ReportSession, AFailureAtAnyStepOfAStoreLosesNothing) {
  struct Change {
    const char* name;
    int storesBefore;  // the sixth store of a base also deletes its oldest entry
  };
  for (const Change& change : {Change{"store", 2}, Change{"store that deletes the oldest", 5}}) {
    SCOPED_TRACE(change.name);
    std::vector<std::string> before;
    WalkFailurePoints(
        change.name,
        [&](Session& s) {
          ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
          ASSERT_EQ(s.report.AddRehearsalEntry("a", "b"), "OK");
          for (int i = 0; i < change.storesBefore; ++i) ASSERT_EQ(s.Store("ex", "old " + std::to_string(i)), "OK");
          before = s.EntryNames();
        },
        [](Session& s) { return s.Store("ex", "new"); },
        [&](Session& s, const std::string& reply) {
          const std::vector<std::string> after = s.EntryNames();
          const bool stored =
              std::find(after.begin(), after.end(), "ex_10000" + std::to_string(change.storesBefore)) != after.end();
          EXPECT_EQ(reply, stored ? "OK" : "*");
          // Once stored, the player's file goes; only a failure of that very
          // deletion leaves it (the result is safe either way).
          const bool sourceDeleteFailed = stored && s.files.FailedStep == "delete";
          EXPECT_EQ(s.files.Files.count(kResult), stored && !sourceDeleteFailed ? 0u : 1u);
          EXPECT_EQ(s.Entry("rehearsal.txt"), "a\tb\r\n");
          for (const std::string& name : before) {
            if (stored && name == "ex_100000" && change.storesBefore == 5) continue;  // the oldest went, as it should
            if (name != "rehearsal.txt") {
              EXPECT_EQ(s.Entry(name).substr(0, 4), "old ") << name;
            }
          }
          return reply == "OK";
        });
  }
}

TEST(ReportSession, ContinueReportRestoresListAndKeysFromASavedCopy) {
  std::vector<uint8_t> saved;
  ASSERT_NO_FATAL_FAILURE(SaveReport(saved));

  Session s;
  s.files.Files["D:\\my.qrvlrpt"] = saved;
  EXPECT_EQ(s.report.ContinueReport("D:\\my.qrvlrpt", "77"), "OK");
  EXPECT_EQ(s.report.Key1(), "K1");
  EXPECT_EQ(s.report.Key2(), "K2");
  EXPECT_EQ(s.report.ClientWindowHandle(), 77);
  EXPECT_EQ(s.report.SendRehearsalList(), "\"a\tb\"");
  EXPECT_EQ(s.Entry("ex1_100000"), "done");
  EXPECT_EQ(s.files.Files.at("D:\\my.qrvlrpt"), saved);  // only read
  EXPECT_EQ(s.Store("ex1", "again"), "OK");
  EXPECT_EQ(s.Entry("ex1_100001"), "again");
}

TEST(ReportSession, ContinueReportOfANeverChangedListGivesOneBlankEntry) {
  Session first;
  ASSERT_EQ(first.report.OpenReport("K1", "K2", "1"), "OK");
  Session s;
  s.files.Files["D:\\r.qrvlrpt"] = first.files.Files.at(first.report.ReportPath());
  EXPECT_EQ(s.report.ContinueReport("D:\\r.qrvlrpt", "5"), "OK");
  EXPECT_EQ(s.report.SendRehearsalList(), "\" \"");
}

TEST(ReportSession, ContinueReportFailures) {
  Session s;
  EXPECT_EQ(s.report.ContinueReport("D:\\missing.qrvlrpt", "5"), "*");
  EXPECT_FALSE(s.report.IsReportOpen());
  EXPECT_TRUE(s.files.Files.empty());

  s.files.Files["D:\\text.qrvlrpt"] = SessionBytes("not an archive at all, only some text");
  EXPECT_EQ(s.report.ContinueReport("D:\\text.qrvlrpt", "5"), "*");
  EXPECT_TRUE(s.report.IsReportOpen());
  EXPECT_EQ(s.report.GetReportFileName(), "");
  EXPECT_EQ(s.report.ReportPath(), "");
  EXPECT_EQ(s.files.Files.size(), 1u);  // the useless copy is not left behind
  EXPECT_EQ(s.Store("ex1", "r"), "*");

  // An archive of ours without keys in its comment: open, but "*".
  Session other;
  ASSERT_EQ(other.report.OpenReport("K1", "K2", "1"), "OK");
  std::vector<uint8_t> noKeys = other.files.Files.at(other.report.ReportPath());
  zip::ZipReader reader;
  ASSERT_EQ(reader.Open(noKeys), zip::ZipError::None);
  noKeys.resize(noKeys.size() - reader.Comment().size());
  noKeys[noKeys.size() - 2] = 0;  // comment length 0
  Session t;
  t.files.Files["D:\\nokeys.qrvlrpt"] = noKeys;
  EXPECT_EQ(t.report.ContinueReport("D:\\nokeys.qrvlrpt", "5"), "*");
  EXPECT_TRUE(t.report.IsReportOpen());
  EXPECT_EQ(t.report.SendRehearsalList(), "\" \"");
}

// A failure at any step of "C" (the fresh archive, the copy of the saved
// report into it) answers "*" and leaves no archive behind: not the fresh one,
// which is not the saved report, nor half a copy. The saved report is only read.
TEST(ReportSession, AFailureAtAnyStepOfAContinueLeavesNoArchive) {
  std::vector<uint8_t> saved;
  ASSERT_NO_FATAL_FAILURE(SaveReport(saved));
  WalkFailurePoints(
      "continue", [&](Session& s) { s.files.Files["D:\\my.qrvlrpt"] = saved; },
      [](Session& s) { return s.report.ContinueReport("D:\\my.qrvlrpt", "77"); },
      [&](Session& s, const std::string& reply) {
        EXPECT_EQ(s.files.Files.at("D:\\my.qrvlrpt"), saved);
        if (reply == "OK") {
          EXPECT_EQ(s.report.Key1(), "K1");
          EXPECT_EQ(s.report.SendRehearsalList(), "\"a\tb\"");
          EXPECT_EQ(s.Entry("ex1_100000"), "done");
        } else {
          EXPECT_EQ(reply, "*");
          EXPECT_EQ(s.report.ReportPath(), "");
          EXPECT_EQ(s.files.Files.size(), 1u) << s.files.FailedStep;
          EXPECT_EQ(s.Store("ex1", "later"), "*");
        }
        return reply == "OK";
      });
}

TEST(ReportSession, DeleteReportArchiveRemovesTheFile) {
  Session s;
  ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
  s.report.DeleteReportArchive();
  EXPECT_TRUE(s.files.Files.empty());
  EXPECT_EQ(s.report.GetReportFileName(), "");
}

// The same walk for the rehearsal list: "R" replaces rehearsal.txt, "-"
// rewrites it shorter. A failure is reported (no reply), the archive keeps
// its old list and every stored result; success puts the new list in.
TEST(ReportSession, AFailureAtAnyStepOfAListChangeLosesNothing) {
  struct Change {
    const char* name;
    bool add;
    const char* newList;
  };
  for (const Change& change :
       {Change{"R adds an entry", true, "a\tb\r\nc\td\r\n"}, Change{"- deletes an entry", false, ""}}) {
    SCOPED_TRACE(change.name);
    WalkFailurePoints(
        change.name,
        [](Session& s) {
          ASSERT_EQ(s.report.OpenReport("A", "B", "1"), "OK");
          ASSERT_EQ(s.report.AddRehearsalEntry("a", "b"), "OK");
          ASSERT_EQ(s.Store("ex", "result"), "OK");
        },
        [&](Session& s) {
          try {
            EXPECT_EQ(change.add ? s.report.AddRehearsalEntry("c", "d") : s.report.RemoveRehearsalEntry("a", "b"),
                      "OK");
          } catch (const ReportFailure&) {
            return true;
          }
          return false;
        },
        [&](Session& s, bool failed) {
          EXPECT_EQ(s.Entry("rehearsal.txt"), failed ? "a\tb\r\n" : change.newList);
          EXPECT_EQ(s.Entry("ex_100000"), "result");
          EXPECT_EQ(s.files.Files.count(s.report.ReportPath() + ".new"), 0u);
          return !failed;
        });
  }
}

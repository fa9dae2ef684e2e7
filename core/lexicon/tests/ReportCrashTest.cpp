// The report archive across a power cut after any step of a change: what is
// on the disk is the old archive or the new one, never a mix, and a result
// that did not get in is still in the player's file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lexicon/testing/CrashReportFiles.h"
#include "lexicon/ReportSession.h"

using namespace qrvl;
using namespace qrvl::lexicon;
using qrvl::lexicon::test::CrashReportFiles;

namespace {

using ByteVector = std::vector<uint8_t>;

const std::string kCrashFolder = "C:\\Temp\\Quorvel\\";
const std::string kCrashResult = "C:\\Player\\result.txt";

// The same bytes in every run, so that every run writes the same new archive.
void CrashFixedRandom(std::span<uint8_t> out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(17 * i + 3);
}

struct Change {
  const char* name;
  int storesBefore;  // the sixth store of a base also deletes its oldest entry
  bool storesResult;
  std::function<void(ReportSession&, CrashReportFiles&)> run;
};

// A session with a report, a rehearsal entry and some stored results, all
// of it on the disk.
struct CrashSession {
  CrashReportFiles files;
  ReportSession report{ReportSessionSetup{&files, [] { return kCrashFolder; }, CrashFixedRandom, {}}};

  explicit CrashSession(int storesBefore) {
    EXPECT_EQ(report.OpenReport("A", "B", "1"), "OK");
    EXPECT_EQ(report.AddRehearsalEntry("a", "b"), "OK");
    for (int i = 0; i < storesBefore; ++i) {
      files.Put(kCrashResult, ByteVector(40 + i, static_cast<uint8_t>('0' + i)));
      EXPECT_EQ(report.StoreReportEntry("ex", kCrashResult), "OK");
    }
    for (const auto& [name, bytes] : files.Cached()) files.Put(name, bytes);
    files.Steps = 0;
  }
};

void Store(ReportSession& report, CrashReportFiles& files) {
  files.Put(kCrashResult, ByteVector(500, 'n'));
  files.Steps = 0;  // the player's file was there before the change began
  report.StoreReportEntry("ex", kCrashResult);
}

}  // namespace

TEST(ReportCrash, EveryCutLeavesTheOldArchiveOrTheNewOne) {
  const Change changes[] = {
      {"store", 2, true, Store},
      {"store that deletes the oldest", 5, true, Store},
      {"R adds to the rehearsal list", 1, false,
       [](ReportSession& r, CrashReportFiles&) { r.AddRehearsalEntry("c", "d"); }},
      {"- removes from the rehearsal list", 1, false,
       [](ReportSession& r, CrashReportFiles&) { r.RemoveRehearsalEntry("a", "b"); }},
  };
  int cuts = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // The change without a cut: the archive before and after.
    CrashSession whole(change.storesBefore);
    const std::string path = whole.report.ReportPath();
    const ByteVector before = whole.files.Cached().at(path);
    change.run(whole.report, whole.files);
    const ByteVector after = whole.files.Cached().at(path);
    ASSERT_NE(before, after);
    const int steps = whole.files.Steps;
    ASSERT_GE(steps, 4);  // create, write, flush, close, rename at the least
    for (int cut = 1; cut <= steps; ++cut) {
      SCOPED_TRACE(cut);
      CrashSession s(change.storesBefore);
      s.files.CutAt = cut;
      change.run(s.report, s.files);
      ASSERT_TRUE(s.files.Crashed.has_value());
      const CrashReportFiles::Disk& disk = *s.files.Crashed;
      for (const auto* state : {&disk.Dropped, &disk.Torn}) {
        const auto archive = state->find(path);
        ASSERT_NE(archive, state->end());
        const bool old = archive->second == before;
        EXPECT_TRUE(old || archive->second == after) << "a mix of old and new (" << archive->second.size() << " bytes, "
                                                     << before.size() << " before, " << after.size() << " after)";
        // A result that is not in the archive must still be the player's.
        if (old && change.storesResult) {
          const auto result = state->find(kCrashResult);
          EXPECT_TRUE(result != state->end() && result->second == ByteVector(500, 'n')) << "the result is lost";
        }
      }
      ++cuts;
    }
    ::testing::Test::RecordProperty(std::string("cut points: ") + change.name, steps);
  }
  ::testing::Test::RecordProperty("cut points", cuts);
  std::printf("cut points in all: %d\n", cuts);
}

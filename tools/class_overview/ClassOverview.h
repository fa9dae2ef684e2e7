// The class: every report that counts, one per pair of report keys, and the
// files that do not count with the reason why. Reports are added one at a
// time as they are read; only their summaries are kept, within a fixed
// budget, so a folder of any size is gone through in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ReportSummary.h"

namespace qrvl::classoverview {

struct Learner {
  std::string Path;
  int64_t FileTime = 0;  // the file's modification time, seconds
  ReportSummary Report;
};

struct UnreadFile {
  std::string Path;
  ReportProblem Problem = ReportProblem::Unreadable;
  std::string Why;        // what was found (ANSI, from the report, or the system's message)
  std::string NewerPath;  // SameKeys: the file that counts instead
};

struct RankedItem {
  std::string Item;     // as the first learner in the list wrote it
  size_t Learners = 0;  // how many learners have it, letter case aside
};

// The memory a learner's summary holds, roughly: what the budget counts.
size_t LearnerDetailSize(const Learner& learner);

// What a class of ten thousand full reports needs several times over.
inline constexpr size_t kDetailBudget = size_t{24} << 20;

class ClassOverview {
 public:
  explicit ClassOverview(size_t detailBudget = kDetailBudget) : budget_(detailBudget) {}

  // A report as read. Of two with the same keys the newer counts: the one
  // with the later activity inside, then the later file time, then the one
  // added first; the other is listed as unread.
  void Add(std::string path, int64_t fileTime, ReportReading reading);
  void AddUnread(std::string path, ReportProblem problem, std::string why, std::string newerPath = "");
  // Sorts the learners by their keys and the unread files by path.
  void Finish();

  const std::vector<Learner>& Learners() const { return learners_; }
  const std::vector<UnreadFile>& Unread() const { return unread_; }
  // Every exercise base of any learner, in natural order.
  std::vector<std::string> Exercises() const;
  // The rehearsal items by how many learners have them, most first; ties in
  // the order of the item's text, letter case aside.
  std::vector<RankedItem> RankRehearsal() const;

 private:
  size_t budget_;
  size_t used_ = 0;
  std::vector<Learner> learners_;
  std::map<std::pair<std::string, std::string>, size_t> byKeys_;
  std::vector<UnreadFile> unread_;
};

// Text order for people: letter case aside (ANSI rules), runs of digits by
// their value ("ex2" before "ex10").
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace qrvl::classoverview

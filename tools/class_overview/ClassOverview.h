// The class: every report that counts, one per pair of report keys, and the
// files that do not count with the reason why. Reports are added one at a
// time as they are read; of each only a compact summary is kept, within a
// fixed budget: exercise names and rehearsal items, which the learners of a
// class share, are kept once for the class, first lines in one block of
// text. So a folder of any size is gone through in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ReportSummary.h"
#include "TextTable.h"

namespace qrvl::classoverview {

struct StoredExercise {
  TextId Base = 0;
  uint32_t Results = 0;
  DosStampValue Newest = 0;
  uint32_t NewestSize = 0;
  bool NewestIsText = false;
  uint32_t LineAt = 0;  // the first line, in the class's block of first lines
  uint32_t LineLength = 0;
};

struct Learner {
  std::string Path;
  int64_t FileTime = 0;  // the file's modification time, seconds
  std::string Key1;
  std::string Key2;
  DosStampValue LastActivity = 0;
  std::vector<StoredExercise> Exercises;  // in natural order of the base
  std::vector<TextId> Rehearsal;          // in list order
};

struct UnreadFile {
  std::string Path;
  ReportProblem Problem = ReportProblem::Unreadable;
  std::string Why;        // what was found (ANSI, from the report, or the system's message)
  std::string NewerPath;  // SameKeys: the file that counts instead
};

struct RankedItem {
  TextId Item = 0;      // as the first learner in the list wrote it
  size_t Learners = 0;  // how many learners have it, letter case aside
};

// Several times what a class of ten thousand full reports (twenty exercises,
// fifty rehearsal items each) needs.
inline constexpr size_t kDetailBudget = size_t{32} << 20;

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
  std::string_view Text(TextId id) const { return texts_.Text(id); }
  std::string_view FirstLine(const StoredExercise& e) const {
    return std::string_view(lines_).substr(e.LineAt, e.LineLength);
  }
  size_t Results(const Learner& learner) const;
  // Every exercise base of any learner, in natural order.
  std::vector<std::string> Exercises() const;
  // The rehearsal items by how many learners have them, most first; ties in
  // the order of the item's text, letter case aside.
  std::vector<RankedItem> RankRehearsal() const;

 private:
  // A rehearsal item, with its group (the item in upper case) noted.
  TextId InternItem(const std::string& item);
  // The memory the summaries hold now, roughly: what the budget counts.
  size_t Used() const;
  // The learner's compact form, or nothing when the budget does not hold it.
  bool Store(const std::string& path, int64_t fileTime, ReportSummary& report, Learner& learner);

  size_t budget_;
  size_t learnerBytes_ = 0;  // the learners' own parts
  std::vector<Learner> learners_;
  std::map<std::pair<std::string, std::string>, size_t> byKeys_;
  std::vector<UnreadFile> unread_;
  TextTable texts_;              // exercise bases and rehearsal items
  TextTable groups_;             // rehearsal items in upper case
  std::vector<TextId> groupOf_;  // for each text that is an item, its group
  std::string lines_;
};

// Text order for people: letter case aside (ANSI rules), runs of digits by
// their value ("ex2" before "ex10").
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace qrvl::classoverview

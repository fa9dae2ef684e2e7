/*
 * Keeps one compact summary per pair of report keys, within a byte budget. Add does one of three
 * things: it lists the file as unread, replaces a counted learner whose report is older, or
 * appends a new learner. Store builds the compact form only after checking that its worst case
 * fits under Used, interning bases and items and appending first lines to lines_. Finish comes
 * after the last Add: it sorts both lists and drops the key map, so any later Add could no longer
 * find a duplicate.
 */
#include "ClassOverview.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "text/CodePages.h"

namespace qrvl::classoverview {

namespace {

// Compared as a tuple: the later LastActivity wins, and only on equal activity does the later
// FileTime decide.
auto Recency(const Learner& l) { return std::make_tuple(l.LastActivity, l.FileTime); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What a string holds on the heap beyond its own size, roughly.
size_t HeapOf(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

// A learner's own parts beyond its place in the list of learners.
size_t LearnerSize(const Learner& l) {
  // Capacities rather than sizes, since Store reserves. Add subtracts the same figure for a
  // replaced learner, whose vectors are unchanged since Store, so learnerBytes_ stays the sum over
  // the learners that count.
  return HeapOf(l.Path) + HeapOf(l.Key1) + HeapOf(l.Key2) + l.Exercises.capacity() * sizeof(StoredExercise) +
         l.Rehearsal.capacity() * sizeof(TextId);
}

constexpr const char* kBudgetUsedUp = "the overview's memory for report details is used up";

}  // namespace

// Walks both strings together. Where both hold a digit, whole runs compare by value ("ex2" against
// "ex10": run "2" is shorter than "10", so true). Other characters compare by their ANSI upper
// case as unsigned bytes.
bool NaturalLess(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const size_t si = i, sj = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      std::string_view x = a.substr(si, i - si), y = b.substr(sj, j - sj);
      // Leading zeros go: "007" becomes "7". An all-zero run becomes empty, because npos is capped
      // by min at the size.
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      // With zeros gone, the longer run is the larger number, and equal lengths compare digit by
      // digit. Nothing is converted, so runs of any length work.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      // Equal values such as "07" and "7" continue past runs of different lengths, which is why i
      // and j can drift apart.
      continue;
    }
    const auto ca = static_cast<unsigned char>(text::UpperAnsiChar(a[i]));
    const auto cb = static_cast<unsigned char>(text::UpperAnsiChar(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // Fewer characters left sorts first: "ex" before "ex2".
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  // Reached e.g. for "Ab" against "ab", or "ex07" against "ex7".
  return a < b;  // equal to people: any fixed order
}

TextId ClassOverview::InternItem(const std::string& item) {
  const TextId id = texts_.Intern(item);
  // groupOf_ is indexed by text id and grows to cover the newest one. Slots of ids used only as
  // exercise bases are never read.
  if (groupOf_.size() <= id) groupOf_.resize(size_t{id} + 1);
  groupOf_[id] = groups_.Intern(text::UpperAnsi(item));
  return id;
}

size_t ClassOverview::Used() const {
  return learnerBytes_ + learners_.capacity() * sizeof(Learner) + texts_.Bytes() + groups_.Bytes() +
         groupOf_.capacity() * sizeof(TextId) + lines_.capacity();
}

// Nothing is moved out of report before the budget check, so on false both report and learner are
// untouched and the caller can list the file.
bool ClassOverview::Store(const std::string& path, int64_t fileTime, ReportSummary& report, Learner& learner) {
  // The most it can take: every text new (an item twice, for its group), the lists grown to twice their size.
  size_t need = sizeof(Learner) + path.size() + report.Key1.size() + report.Key2.size() +
                report.Exercises.size() * sizeof(StoredExercise) + report.Rehearsal.size() * sizeof(TextId);
  for (const ExerciseSummary& e : report.Exercises) need += e.Base.size() + 2 * e.FirstLine.size() + 64;
  for (const std::string& item : report.Rehearsal) need += 2 * item.size() + 160;
  if (Used() + need > budget_) return false;
  learner.Path = path;
  learner.FileTime = fileTime;
  learner.Key1 = std::move(report.Key1);
  learner.Key2 = std::move(report.Key2);
  learner.LastActivity = report.LastActivity;
  learner.Exercises.reserve(report.Exercises.size());
  for (const ExerciseSummary& e : report.Exercises) {
    // The offset is taken before appending, so LineAt and LineLength address exactly this first
    // line in lines_.
    const auto at = static_cast<uint32_t>(lines_.size());
    lines_ += e.FirstLine;
    learner.Exercises.push_back(StoredExercise{texts_.Intern(e.Base), e.Results, e.Newest, e.NewestSize, e.NewestIsText,
                                               at, static_cast<uint32_t>(e.FirstLine.size())});
  }
  // Sorted after building; stable, so equal bases keep their report order.
  std::stable_sort(learner.Exercises.begin(), learner.Exercises.end(),
                   [this](const StoredExercise& a, const StoredExercise& b) {
                     return NaturalLess(texts_.Text(a.Base), texts_.Text(b.Base));
                   });
  learner.Rehearsal.reserve(report.Rehearsal.size());
  // List order and duplicates are kept; RankRehearsal drops duplicates per learner.
  for (const std::string& item : report.Rehearsal) learner.Rehearsal.push_back(InternItem(item));
  learnerBytes_ += LearnerSize(learner);
  return true;
}

void ClassOverview::AddUnread(std::string path, ReportProblem problem, std::string why, std::string newerPath) {
  unread_.push_back(UnreadFile{std::move(path), problem, std::move(why), std::move(newerPath)});
}

void ClassOverview::Add(std::string path, int64_t fileTime, ReportReading reading) {
  if (reading.Problem != ReportProblem::None) {
    AddUnread(std::move(path), reading.Problem, std::move(reading.Why));
    return;
  }
  // Copied, since Store moves the keys out of the summary.
  auto keys = std::make_pair(reading.Summary.Key1, reading.Summary.Key2);
  const auto found = byKeys_.find(keys);
  if (found != byKeys_.end()) {
    Learner& counted = learners_[found->second];
    // Example: counted (activity 100, file time 5), new (100, 7): the new report wins. With file
    // time 5 it is not newer, and the one added first keeps counting.
    const bool newer = std::make_tuple(reading.Summary.LastActivity, fileTime) > Recency(counted);
    if (!newer) {
      AddUnread(std::move(path), ReportProblem::SameKeys, "", counted.Path);
      return;
    }
    Learner learner;
    // Built into a fresh learner before counted is touched, so on failure the old learner still
    // counts.
    if (!Store(path, fileTime, reading.Summary, learner)) {
      AddUnread(std::move(path), ReportProblem::TooMany, kBudgetUsedUp);
      return;
    }
    // The old learner's texts and first lines stay in the tables, so Used still counts them.
    learnerBytes_ -= LearnerSize(counted);
    // path is still whole here because Store copied it.
    AddUnread(std::move(counted.Path), ReportProblem::SameKeys, "", path);
    counted = std::move(learner);
    return;
  }
  Learner learner;
  if (!Store(path, fileTime, reading.Summary, learner)) {
    AddUnread(std::move(path), ReportProblem::TooMany, kBudgetUsedUp);
    return;
  }
  // The index is valid only until Finish sorts learners_, which is why Finish clears the map.
  byKeys_.emplace(std::move(keys), learners_.size());
  learners_.push_back(std::move(learner));
}

void ClassOverview::Finish() {
  // Stable: learners with keys equal in natural order, e.g. differing only in case, keep the order
  // they were added in.
  std::stable_sort(learners_.begin(), learners_.end(), [](const Learner& a, const Learner& b) {
    if (a.Key1 != b.Key1) return NaturalLess(a.Key1, b.Key1);
    return NaturalLess(a.Key2, b.Key2);
  });
  // The keys were needed to find a second report of a learner; no more come.
  byKeys_.clear();
  // Raw byte order of the path, not natural order.
  std::stable_sort(unread_.begin(), unread_.end(),
                   [](const UnreadFile& a, const UnreadFile& b) { return a.Path < b.Path; });
}

size_t ClassOverview::Results(const Learner& learner) const {
  size_t n = 0;
  for (const StoredExercise& e : learner.Exercises) n += e.Results;
  return n;
}

// Marked by id, so a base shared by many learners appears once. Items in texts_ are left out
// unless some learner has them as a base.
std::vector<std::string> ClassOverview::Exercises() const {
  std::vector<bool> done(texts_.Size());
  for (const Learner& l : learners_)
    for (const StoredExercise& e : l.Exercises) done[e.Base] = true;
  std::vector<std::string> out;
  for (TextId id = 0; id < texts_.Size(); ++id)
    if (done[id]) out.emplace_back(texts_.Text(id));
  std::stable_sort(out.begin(), out.end(), NaturalLess);
  return out;
}

std::vector<RankedItem> ClassOverview::RankRehearsal() const {
  // Counted by group, the item in upper case: the starter, too, holds "Huis"
  // and "huis" as one. A group is shown as the first learner wrote it.
  constexpr TextId kNone = UINT32_MAX;
  // Per group, the number of learners with any item of it, and the first item id seen. After
  // Finish, that is the spelling of the first learner by keys.
  std::vector<uint32_t> learners(groups_.Size());
  std::vector<TextId> shown(groups_.Size(), kNone);
  std::vector<TextId> own;
  for (const Learner& l : learners_) {
    own.clear();
    for (TextId item : l.Rehearsal) {
      own.push_back(groupOf_[item]);
      if (shown[groupOf_[item]] == kNone) shown[groupOf_[item]] = item;
    }
    // A learner listing "Huis" and "huis" counts once for the group.
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    for (TextId g : own) ++learners[g];
  }
  std::vector<TextId> order;
  for (TextId g = 0; g < learners.size(); ++g)
    if (learners[g] > 0) order.push_back(g);
  // Ties go by the upper-case text in byte order: with 3 learners each, "BOOM" comes before
  // "HUIS".
  std::stable_sort(order.begin(), order.end(), [&](TextId a, TextId b) {
    if (learners[a] != learners[b]) return learners[a] > learners[b];
    return groups_.Text(a) < groups_.Text(b);
  });
  std::vector<RankedItem> out;
  out.reserve(order.size());
  for (TextId g : order) out.push_back(RankedItem{shown[g], learners[g]});
  return out;
}

}  // namespace qrvl::classoverview

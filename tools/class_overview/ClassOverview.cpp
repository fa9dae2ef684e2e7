#include "ClassOverview.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "text/CodePages.h"

namespace qrvl::classoverview {

namespace {

size_t DetailSize(const Learner& l) { return LearnerDetailSize(l); }

auto Recency(const Learner& l) { return std::make_tuple(l.Report.LastActivity, l.FileTime); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t LearnerDetailSize(const Learner& l) {
  constexpr size_t kString = sizeof(std::string);
  size_t n = sizeof(Learner) + l.Path.size() + l.Report.Key1.size() + l.Report.Key2.size();
  for (const ExerciseSummary& e : l.Report.Exercises) n += sizeof(ExerciseSummary) + e.Base.size() + e.FirstLine.size();
  for (const std::string& item : l.Report.Rehearsal) n += kString + item.size();
  return n;
}

bool NaturalLess(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const size_t si = i, sj = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      std::string_view x = a.substr(si, i - si), y = b.substr(sj, j - sj);
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    const auto ca = static_cast<unsigned char>(text::UpperAnsiChar(a[i]));
    const auto cb = static_cast<unsigned char>(text::UpperAnsiChar(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // equal to people: any fixed order
}

void ClassOverview::AddUnread(std::string path, ReportProblem problem, std::string why, std::string newerPath) {
  unread_.push_back(UnreadFile{std::move(path), problem, std::move(why), std::move(newerPath)});
}

void ClassOverview::Add(std::string path, int64_t fileTime, ReportReading reading) {
  if (reading.Problem != ReportProblem::None) {
    AddUnread(std::move(path), reading.Problem, std::move(reading.Why));
    return;
  }
  Learner learner{std::move(path), fileTime, std::move(reading.Summary)};
  std::vector<ExerciseSummary>& exercises = learner.Report.Exercises;
  std::stable_sort(exercises.begin(), exercises.end(),
                   [](const ExerciseSummary& a, const ExerciseSummary& b) { return NaturalLess(a.Base, b.Base); });
  const size_t size = DetailSize(learner);
  auto keys = std::make_pair(learner.Report.Key1, learner.Report.Key2);
  const auto found = byKeys_.find(keys);
  if (found != byKeys_.end()) {
    Learner& counted = learners_[found->second];
    const bool newer = Recency(learner) > Recency(counted);
    Learner& older = newer ? counted : learner;
    const std::string& newerPath = newer ? learner.Path : counted.Path;
    if (newer && used_ - DetailSize(counted) + size > budget_) {
      AddUnread(std::move(learner.Path), ReportProblem::TooMany, "the overview's memory for report details is used up");
      return;
    }
    AddUnread(older.Path, ReportProblem::SameKeys, "", newerPath);
    if (newer) {
      used_ = used_ - DetailSize(counted) + size;
      counted = std::move(learner);
    }
    return;
  }
  if (used_ + size > budget_) {
    AddUnread(std::move(learner.Path), ReportProblem::TooMany, "the overview's memory for report details is used up");
    return;
  }
  used_ += size;
  byKeys_.emplace(std::move(keys), learners_.size());
  learners_.push_back(std::move(learner));
}

void ClassOverview::Finish() {
  std::stable_sort(learners_.begin(), learners_.end(), [](const Learner& a, const Learner& b) {
    if (a.Report.Key1 != b.Report.Key1) return NaturalLess(a.Report.Key1, b.Report.Key1);
    return NaturalLess(a.Report.Key2, b.Report.Key2);
  });
  byKeys_.clear();
  for (size_t i = 0; i < learners_.size(); ++i)
    byKeys_.emplace(std::make_pair(learners_[i].Report.Key1, learners_[i].Report.Key2), i);
  std::stable_sort(unread_.begin(), unread_.end(),
                   [](const UnreadFile& a, const UnreadFile& b) { return a.Path < b.Path; });
}

std::vector<std::string> ClassOverview::Exercises() const {
  std::set<std::string> bases;
  for (const Learner& l : learners_)
    for (const ExerciseSummary& e : l.Report.Exercises) bases.insert(e.Base);
  std::vector<std::string> out(bases.begin(), bases.end());
  std::stable_sort(out.begin(), out.end(), NaturalLess);
  return out;
}

std::vector<RankedItem> ClassOverview::RankRehearsal() const {
  // By the item in upper case: the starter, too, holds "Huis" and "huis" as one.
  std::map<std::string, RankedItem> items;
  for (const Learner& l : learners_) {
    std::set<std::string> own;
    for (const std::string& item : l.Report.Rehearsal) {
      std::string key = text::UpperAnsi(item);
      if (!own.insert(key).second) continue;
      RankedItem& ranked = items[std::move(key)];
      if (ranked.Learners++ == 0) ranked.Item = item;
    }
  }
  std::vector<std::pair<std::string, RankedItem>> ranked(items.begin(), items.end());
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.Learners != b.second.Learners) return a.second.Learners > b.second.Learners;
    return a.first < b.first;
  });
  std::vector<RankedItem> out;
  out.reserve(ranked.size());
  for (auto& r : ranked) out.push_back(std::move(r.second));
  return out;
}

}  // namespace qrvl::classoverview

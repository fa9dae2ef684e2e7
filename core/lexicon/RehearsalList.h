// The rehearsal list: items the learner is to practise again, kept in the
// report archive as "rehearsal.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrvl::lexicon {

class RehearsalList {
 public:
  // Entry Arg1 TAB Arg2, appended unless an equal entry is there already
  // (compared without regard to case by the ANSI rules). True when appended,
  // i.e. when the archive's copy must be rewritten.
  bool Add(std::string_view first, std::string_view second);
  // Deletes the first equal entry. True when one was deleted.
  bool Remove(std::string_view first, std::string_view second);
  void Clear() { entries_.clear(); }

  const std::vector<std::string>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

  // "rehearsal.txt": every entry followed by CR LF.
  std::string FileText() const;
  // Replaces the entries with the lines of `text`; a line ends at CR, at LF,
  // or at CR LF.
  void LoadFileText(std::string_view text);

  // The list as comma text (reply to "L"): entries holding a code up to 32,
  // a double quote or a comma are enclosed in double quotes with inner
  // quotes doubled; joined by ","; a single empty entry gives "". An empty
  // list gives an empty text (see RehearsalListReply).
  std::string CommaText() const;

 private:
  std::vector<std::string>::iterator Find(const std::string& entry);

  std::vector<std::string> entries_;
};

// The file text of a new report archive's list: one line of a single blank.
std::string NewRehearsalFileText();

// The reply to "L": "*" for an empty list, else the comma text.
std::string RehearsalListReply(const RehearsalList& list);

}  // namespace qrvl::lexicon

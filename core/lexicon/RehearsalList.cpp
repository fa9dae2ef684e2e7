/*
 * Keeps the rehearsal entries in order as "first TAB second" strings, with no two entries equal
 * when compared without regard to ANSI case. FileText and LoadFileText carry the entries to and
 * from the archive's line text, and CommaText builds the "L" reply.
 */
#include "lexicon/RehearsalList.h"

#include <algorithm>

#include "text/AnsiText.h"
#include "text/CodePages.h"

namespace qrvl::lexicon {

namespace {

std::string Entry(std::string_view first, std::string_view second) {
  std::string e(first);
  e += '\t';
  e += second;
  return e;
}

bool NeedsQuotes(const std::string& entry) {
  return std::any_of(entry.begin(), entry.end(), [](char c) { return text::IsBlank(c) || c == '"' || c == ','; });
}

std::string Quoted(const std::string& entry) {
  std::string q = "\"";
  for (char c : entry) {
    // Inner quotes are doubled, so a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

std::vector<std::string>::iterator RehearsalList::Find(const std::string& entry) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const std::string& e) { return text::EqualsIgnoreAnsiCase(e, entry); });
}

bool RehearsalList::Add(std::string_view first, std::string_view second) {
  std::string entry = Entry(first, second);
  if (Find(entry) != entries_.end()) return false;
  entries_.push_back(std::move(entry));
  return true;
}

bool RehearsalList::Remove(std::string_view first, std::string_view second) {
  const auto it = Find(Entry(first, second));
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::string RehearsalList::FileText() const {
  std::string text;
  for (const std::string& e : entries_) text += e + "\r\n";
  return text;
}

void RehearsalList::LoadFileText(std::string_view text) {
  entries_.clear();
  size_t i = 0;
  // A final line break ends the loop without adding an empty entry: "a\r\nb\r\n" gives "a" and
  // "b". An empty text gives no entries, while "\r\n" gives one empty entry.
  while (i < text.size()) {
    const size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      entries_.emplace_back(text.substr(i));
      break;
    }
    entries_.emplace_back(text.substr(i, end - i));
    i = end + 1;
    // CR LF counts as one break, but CR CR or LF CR leaves an empty line between the two
    // characters.
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
}

std::string RehearsalList::CommaText() const {
  // A single empty entry would otherwise vanish in the joined text. A new list's single blank
  // entry is instead quoted as " " by NeedsQuotes.
  if (entries_.size() == 1 && entries_[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) out += ',';
    out += NeedsQuotes(entries_[i]) ? Quoted(entries_[i]) : entries_[i];
  }
  return out;
}

std::string NewRehearsalFileText() { return " \r\n"; }

std::string RehearsalListReply(const RehearsalList& list) { return list.Empty() ? std::string("*") : list.CommaText(); }

}  // namespace qrvl::lexicon

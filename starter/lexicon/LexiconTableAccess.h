// Historical unit: the table access of GetLexiconInfoFormUnit.
// The lookups' access to the lexicon table file and its memo file. The table
// is opened for each request and closed again: a course tool may rewrite it
// while the starter runs, and nothing is cached.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lexicon/LexiconLookup.h"
#include "lexicon/LexiconService.h"

namespace qrvl::starter {

// The table's path: the lexicon table (startup::kLexiconTable) in the given
// program folder; empty when the folder is empty (every lookup then fails).
std::string LexiconTablePath(const std::string& programFolder);

// The lexicon table file for the service. It is read with ReadFile a run of
// records at a time through one buffer, never mapped and never whole: it
// lives on a CD, where a read error must give "*", not an access fault. The
// memo file is opened only when the entry is found, and only the entry's memo
// is read from it: a course with hundreds of megabytes of media pays for one.
class WindowsLexiconTable : public lexicon::LexiconTableSource {
 public:
  explicit WindowsLexiconTable(std::string tablePath) : tablePath_(std::move(tablePath)) {}
  std::unique_ptr<lexicon::LexiconTableReader> Open() override;

 private:
  std::string tablePath_;
};

// The service's "T" reply and "M" lookup on the table file at `tablePath`, as
// the lexicon window answers them (the lookup benchmark measures these):
// "*" and NotFound when the table or its memo file cannot be read or holds no
// such entry. Reading stops at the first match.
std::string LookupTextFromTable(const std::string& tablePath, std::string_view category, std::string_view word);
lexicon::ServiceResult<lexicon::MediaAnswer> LookupMediaFromTable(const std::string& tablePath,
                                                                  std::string_view category, std::string_view word);

}  // namespace qrvl::starter

/*
 * Builds report files in memory with the starter's ReportArchive: the comment holds the two keys,
 * the rehearsal list is stored, then each result goes in under base_N, with the oldest number
 * removed once a base holds the kept count, and Commit gives the file's bytes. Stamp packs
 * calendar values into DOS date and time fields.
 */
#include "ClassReportWriter.h"

#include <cstdlib>
#include <map>

#include "lexicon/MemoryReportFiles.h"
#include "lexicon/RehearsalList.h"
#include "lexicon/ReportEntryNames.h"

namespace qrvl::classoverview::maker {

lexicon::DosStamp Stamp(int year, int month, int day, int hour, int minute) {
  lexicon::DosStamp s;
  // Years since 1980 go in bits 9 and up, the month in bits 5 to 8 and the day in bits 0 to 4; the
  // seconds in Time are left at zero.
  s.Date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  s.Time = static_cast<uint16_t>(hour << 11 | minute << 5);
  return s;
}

std::vector<uint8_t> WriteReport(const ReportSpec& spec, uint32_t seed) {
  lexicon::MemoryReportFiles files;
  uint32_t state = seed * 2654435761u + 1;
  lexicon::ReportArchive archive(files, [&state](std::span<uint8_t> out) {
    for (uint8_t& b : out) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(state >> 24);
    }
  });
  const std::string name = "report";
  archive.SetFileName(name);
  archive.SetPassword(spec.Password);
  archive.SetComment(spec.Comment.value_or(spec.Key1 + "\t" + spec.Key2));
  lexicon::RehearsalList list;
  for (const auto& [first, second] : spec.Rehearsal) list.Add(first, second);
  // An empty list is stored as the starter's new-file text, not as an empty entry.
  const std::string rehearsal = list.Empty() ? lexicon::NewRehearsalFileText() : list.FileText();
  archive.SetStamp(spec.RehearsalStamp);
  archive.Put(std::string(lexicon::kRehearsalEntryName),
              std::span(reinterpret_cast<const uint8_t*>(rehearsal.data()), rehearsal.size()));
  // Per base the numbers stored, to keep the newest five as the starter does.
  std::map<std::string, std::vector<int>> numbers;
  for (const ResultSpec& r : spec.Results) {
    std::vector<int>& stored = numbers[r.Base];
    // For example, with five kept, the sixth store of a base gets 100005 and removes 100000, so
    // numbers keep rising and the newest five remain.
    const int number = lexicon::kFirstReportEntryNumber + static_cast<int>(stored.size());
    if (stored.size() >= lexicon::kReportEntriesPerBase)
      archive.Remove(r.Base + "_" + std::to_string(number - static_cast<int>(lexicon::kReportEntriesPerBase)));
    stored.push_back(number);
    archive.SetStamp(r.Stamp);
    archive.Put(r.Base + "_" + std::to_string(number),
                std::span(reinterpret_cast<const uint8_t*>(r.Content.data()), r.Content.size()));
  }
  // Our own writer failing on its own spec is a broken build, not a result.
  if (archive.Commit() != lexicon::ReportError::None) std::abort();
  return files.Files.at(name);
}

}  // namespace qrvl::classoverview::maker

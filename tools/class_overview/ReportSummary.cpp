/*
 * Reduces one report archive to a summary, or to a problem with a reason. The archive is inspected
 * with the password, and the checks run in a fixed order: not a zip, recovered directory, no key
 * comment. Only after these does the code read the rehearsal list, then one ExerciseSummary per
 * result base, then the newest stamp of any entry. A single Reads tally collects the outcome of
 * every entry read. Wrong password and damage are therefore decided only after all reads. Any
 * problem returns a ReportReading with an empty summary.
 */
#include "ReportSummary.h"

#include <algorithm>

#include "ReportInspection.h"
#include "ReportRules.h"
#include "lexicon/ReportArchive.h"
#include "text/AnsiText.h"

namespace qrvl::classoverview {

namespace ri = reportinspector;

namespace {

// The date sits above the time, so a larger value is a later moment; std::max at 483 relies on
// this. Zero means no stamp.
DosStampValue StampOf(const zip::ZipEntry& e) { return DosStampValue{e.DosDate} << 16 | e.DosTime; }

// Printable ASCII, every byte from 128 up, tab, CR and LF count as text; any other control byte or
// DEL does not.
bool IsTextByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 32 && b != 127) || c == '\t' || c == '\r' || c == '\n';
}

// What the entries read here gave. A report none of whose entries passes
// the password check was saved with another password; any other failure is
// damage, told by the first entry that showed it.
struct Reads {
  size_t Decrypted = 0;
  size_t WrongPassword = 0;
  std::string Damage;

  void Note(const std::string& name, zip::ZipError error) {
    // OutputFailed: the reading was stopped here on purpose, after the first bytes.
    if (error == zip::ZipError::None || error == zip::ZipError::OutputFailed) {
      ++Decrypted;
      return;
    }
    // The bool adds 0 or 1.
    WrongPassword += error == zip::ZipError::WrongPassword;
    // Only the first failure is kept; later ones do not replace it.
    if (Damage.empty()) Damage = "entry " + ri::Quoted(name) + ": " + ri::EntryErrorText(error);
  }
};

ReportReading Problem(ReportProblem problem, std::string why) {
  ReportReading r;
  r.Problem = problem;
  r.Why = std::move(why);
  return r;
}

// The newest result of a base, inflated only as far as its first line.
ExerciseSummary Summarize(const ri::ReportInspection& r, const ri::ResultBase& base, Reads& reads) {
  // The base's last entry is taken as the newest, so Entries must not be empty.
  const ri::InspectedEntry& newest = *base.Entries.back();
  ExerciseSummary s;
  s.Base = base.Base;
  s.Results = static_cast<uint32_t>(base.Entries.size());
  s.Newest = StampOf(newest.Entry);
  s.NewestSize = newest.Entry.UncompressedSize;
  std::string first;
  // The pointer difference gives the entry's index, which assumes the base's entries point into
  // r.Entries.
  const auto index = static_cast<size_t>(&newest - r.Entries.data());
  const zip::ZipError error = ri::ExtractEntry(r, index, [&first](std::span<const uint8_t> piece) {
    const size_t take = std::min(piece.size(), kFirstBytesRead - first.size());
    first.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
    // Returning false stops the extraction once the cap is reached or a line end has arrived.
    return first.size() < kFirstBytesRead && first.find_first_of("\r\n") == std::string::npos;
  });
  reads.Note(newest.Entry.Name, error);
  // An empty read counts as text and gets an empty FirstLine.
  s.NewestIsText = std::all_of(first.begin(), first.end(), IsTextByte);
  // When there is no line end, find gives npos, so min cuts the line at kFirstLineBytes.
  if (s.NewestIsText) s.FirstLine = first.substr(0, std::min(first.find_first_of("\r\n"), kFirstLineBytes));
  return s;
}

// The list's items, or the reason it cannot be taken.
std::string RehearsalItems(const ri::ReportInspection& r, Reads& reads, std::vector<std::string>& items) {
  for (const ri::InspectedEntry& e : r.Entries) {
    if (e.Entry.Name != lexicon::kRehearsalEntryName) continue;
    // This return comes before Note, so an oversized list leaves no mark in the tally.
    if (r.Rehearsal == ri::RehearsalRead::TooLarge)
      return "its rehearsal list holds " + std::to_string(e.Entry.UncompressedSize) + " bytes, more than the " +
             std::to_string(ri::kLargestListedRehearsal) + " read here";
    reads.Note(e.Entry.Name, e.Error);
    // Only the first entry with the list's name is noted.
    break;
  }
  // When no list can be taken, the items stay empty and no reason is returned.
  if (const auto entries = ri::RehearsalEntries(r)) {
    // A list that was never changed holds one line of a single blank.
    for (const std::string& item : *entries)
      if (!text::Trim(item).empty()) items.push_back(item);
  }
  return "";
}

}  // namespace

const char* ReportProblemName(ReportProblem problem) {
  switch (problem) {
    case ReportProblem::None: return "read";
    case ReportProblem::NotAReport: return "not a report";
    case ReportProblem::Damaged: return "damaged";
    case ReportProblem::WrongPassword: return "wrong password";
    case ReportProblem::Unreadable: return "cannot be read";
    case ReportProblem::SameKeys: return "same keys twice";
    case ReportProblem::TooMany: return "not shown";
  }
  // Reached only for a value outside the enumerators.
  return "cannot be read";
}

ReportReading ReadReportSummary(std::span<const uint8_t> archive, std::string_view password) {
  const ri::ReportInspection r = ri::InspectReport(archive, password, ri::EntryChecks::RehearsalOnly);
  if (r.State == ri::ArchiveState::Unreadable) return Problem(ReportProblem::NotAReport, "it is no zip archive");
  const ri::ReportContents contents = ri::SortEntries(r);
  if (r.State == ri::ArchiveState::Recovered) {
    const std::vector<std::string> problems = ri::VerifyReport(r, contents);
    // The report's first verification message explains the damage when there is one.
    return Problem(ReportProblem::Damaged, problems.empty() ? "its directory cannot be read" : problems.front());
  }
  const std::optional<ri::ReportKeys> keys = ri::SplitReportComment(r.Comment);
  if (!keys) {
    return Problem(ReportProblem::NotAReport, r.Comment.empty() ? "the zip archive has no comment, so no report keys"
                                                                : "the zip archive's comment " + ri::Quoted(r.Comment) +
                                                                      " holds no TAB, so no report keys");
  }
  ReportReading out;
  ReportSummary& s = out.Summary;
  s.Key1 = keys->Key1;
  s.Key2 = keys->Key2;
  Reads reads;
  // The rehearsal list is checked before the bases, so its reason wins over any later damage.
  if (std::string why = RehearsalItems(r, reads, s.Rehearsal); !why.empty())
    return Problem(ReportProblem::Damaged, std::move(why));
  for (const ri::ResultBase& base : contents.Bases) s.Exercises.push_back(Summarize(r, base, reads));
  for (const ri::InspectedEntry& e : r.Entries) s.LastActivity = std::max(s.LastActivity, StampOf(e.Entry));
  // For example, three entries that all fail with WrongPassword give WrongPassword. Two decrypted
  // entries and one wrong give Damaged, with that one entry's text.
  if (reads.Decrypted == 0 && reads.WrongPassword > 0)
    return Problem(ReportProblem::WrongPassword, "no entry decrypts with the report password");
  if (!reads.Damage.empty()) return Problem(ReportProblem::Damaged, reads.Damage);
  return out;
}

}  // namespace qrvl::classoverview

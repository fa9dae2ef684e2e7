/*
 * Reads a saved report archive as far as it can and describes it for the listing. InspectReport
 * first tries the central directory; if that fails, it walks the local headers and recovers
 * whatever entries they hold. It then extracts each entry through the reader with the password,
 * piece by piece, and keeps only the rehearsal list's bytes. The returned inspection keeps the
 * reader and the password, so ExtractEntry can extract an entry again later. The remaining helpers
 * turn the comment, texts and extraction errors into output text.
 */
#include "ReportInspection.h"

#include "lexicon/ReportArchive.h"
#include "text/AnsiText.h"

namespace qrvl::reportinspector {

ReportInspection InspectReport(std::span<const uint8_t> archive, std::string_view password, EntryChecks checks) {
  ReportInspection r;
  r.ArchiveSize = archive.size();
  r.Password = std::string(password);
  zip::ZipReader& reader = r.Reader;
  // The Open result is kept as DirectoryError even when the local-header walk recovers entries, so
  // the output can still say why the directory was not read.
  r.DirectoryError = reader.Open(archive);
  if (r.DirectoryError == zip::ZipError::None) {
    r.State = ArchiveState::Whole;
    r.CommentKnown = true;
  } else {
    // A copy cut short or damaged in its directory still holds its entries.
    r.Walk = reader.OpenFromLocalHeaders(archive, password);
    // Only a walk that reached the end record knows the comment. The archive counts as Unreadable
    // only when the walk found neither entries nor an end record, so a copy holding just an end
    // record is Recovered.
    r.CommentKnown = r.Walk.EndRecord;
    r.State = reader.Entries().empty() && !r.CommentKnown ? ArchiveState::Unreadable : ArchiveState::Recovered;
  }
  r.Comment = reader.Comment();
  for (size_t i = 0; i < reader.Entries().size(); ++i) {
    InspectedEntry e;
    e.Entry = reader.Entries()[i];
    // Only the first entry with the rehearsal name is taken as the list: after it, Rehearsal is no
    // longer Missing, and any later entry of that name is handled like any other entry.
    const bool rehearsal = r.Rehearsal == RehearsalRead::Missing && e.Entry.Name == lexicon::kRehearsalEntryName;
    // The size comes from the archive, and extraction never goes past it.
    const bool keep = rehearsal && e.Entry.UncompressedSize <= kLargestListedRehearsal;
    // In RehearsalOnly mode every entry except a keepable list is recorded with Checked false and
    // Error None.
    if (checks == EntryChecks::RehearsalOnly && !keep) {
      // A list too large to keep is not inflated just to be dropped.
      if (rehearsal) r.Rehearsal = RehearsalRead::TooLarge;
      e.Checked = false;
      r.Entries.push_back(std::move(e));
      continue;
    }
    std::string text;
    // The sink accepts every piece but appends only to the list being kept, so a large entry costs
    // no more than one piece of memory.
    e.Error = ExtractEntry(r, i, [&](std::span<const uint8_t> piece) {
      if (keep) text.append(piece.begin(), piece.end());
      return true;
    });
    if (rehearsal) {
      // An extraction error makes the list Unreadable whatever its size. A list that extracts but
      // is not kept is TooLarge, which can happen only in All mode. RehearsalText is filled only
      // when the state is Read.
      r.Rehearsal = e.Error != zip::ZipError::None ? RehearsalRead::Unreadable
                    : keep                         ? RehearsalRead::Read
                                                   : RehearsalRead::TooLarge;
      if (r.Rehearsal == RehearsalRead::Read) r.RehearsalText = std::move(text);
    }
    r.Entries.push_back(std::move(e));
  }
  return r;
}

zip::ZipError ExtractEntry(const ReportInspection& inspection, size_t index, const zip::ByteSink& sink) {
  // The reader views the archive span that was passed to InspectReport, so those bytes must still
  // be alive here.
  return inspection.Reader.ExtractTo(index, sink, inspection.Password);
}

std::optional<ReportKeys> SplitReportComment(std::string_view comment) {
  const size_t tab = comment.find('\t');
  // For "abc\tdef\tg", Key1 is "abc" and Key2 is "def\tg": only the first TAB splits.
  if (tab == std::string_view::npos) return std::nullopt;
  return ReportKeys{std::string(comment.substr(0, tab)), std::string(comment.substr(tab + 1))};
}

std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

const char* EntryErrorText(zip::ZipError error) {
  switch (error) {
    case zip::ZipError::None: return "ok";
    case zip::ZipError::Truncated: return "cut off: its data runs past the end of the archive";
    case zip::ZipError::BadFormat: return "its local header or stored size is damaged";
    case zip::ZipError::Unsupported: return "stored in a way that is not read here";
    case zip::ZipError::NotFound: return "not found";
    case zip::ZipError::NeedPassword: return "encrypted, and no password was given";
    case zip::ZipError::WrongPassword: return "does not decrypt with the password (wrong password, or damaged)";
    case zip::ZipError::DataError: return "its compressed data is damaged";
    case zip::ZipError::CrcMismatch: return "its data does not match its CRC";
    case zip::ZipError::Overlap: return "it overlaps another entry or the directory";
    case zip::ZipError::HeaderMismatch: return "its local header disagrees with its directory record";
    case zip::ZipError::OutputFailed: return "its data could not be written";
  }
  // Any value that is not listed above falls through to "unreadable".
  return "unreadable";
}

}  // namespace qrvl::reportinspector

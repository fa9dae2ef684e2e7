/*
 * Builds the text listing of an inspected report. The listing gives the archive's size and entry
 * count, noting when the entries were found without the directory. It then gives the keys from the
 * comment, the rehearsal list, the result files grouped by base, and any other entries. The result
 * bases and other entries come from a ReportContents that points at the inspection's
 * InspectedEntry objects, and each of those entries is printed with FormatEntry.
 */
#include "ReportListing.h"

#include "text/AnsiText.h"
#include "text/Hex.h"

namespace qrvl::reportinspector {

namespace {

// For example, 1 gives "1 file" and 0 gives "0 files".
std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Keys(const ReportInspection& r) {
  // A lost end record, which means the comment itself is unknown, is told apart from a comment
  // that is known but has no TAB.
  if (!r.CommentKnown) return "keys: unknown (the end record with the comment is lost)\n";
  const std::optional<ReportKeys> keys = SplitReportComment(r.Comment);
  if (!keys) return "keys: none (comment " + Quoted(r.Comment) + ")\n";
  return "keys: " + Quoted(keys->Key1) + " and " + Quoted(keys->Key2) + "\n";
}

std::string Rehearsal(const ReportContents& c) {
  const std::optional<std::vector<std::string>> entries = RehearsalEntries(c);
  // When no entries come back, an empty c.Rehearsal is reported as missing and anything else as
  // unreadable.
  if (!entries) return c.Rehearsal.empty() ? "rehearsal list: missing\n" : "rehearsal list: cannot be read\n";
  // A report whose list was never changed holds one line of a single blank.
  if (entries->size() == 1 && text::Trim(entries->front()).empty()) return "rehearsal list: empty\n";
  std::string out = "rehearsal list: " + Counted(entries->size(), "entry", "entries") + "\n";
  for (const std::string& e : *entries) {
    // Each line is split at its first tab and printed as "left | right", with control bytes
    // escaped in both parts.
    const size_t tab = e.find('\t');
    out += "  " +
           (tab == std::string::npos
                ? text::EscapeControlBytes(e)
                : text::EscapeControlBytes(e.substr(0, tab)) + " | " + text::EscapeControlBytes(e.substr(tab + 1))) +
           "\n";
  }
  return out;
}

std::string Results(const ReportContents& c) {
  size_t files = 0;
  // The file count is summed over all bases, as in "result files: 3 files in 2 bases".
  for (const ResultBase& b : c.Bases) files += b.Entries.size();
  std::string out =
      "result files: " + Counted(files, "file", "files") + " in " + Counted(c.Bases.size(), "base", "bases") + "\n";
  for (const ResultBase& b : c.Bases) {
    out += "  " + text::EscapeControlBytes(b.Base) + ": " + Counted(b.Entries.size(), "file", "files") + "\n";
    for (const InspectedEntry* e : b.Entries) out += "    " + FormatEntry(*e) + "\n";
  }
  return out;
}

}  // namespace

std::string FormatEntry(const InspectedEntry& e) {
  // Each entry is printed as its escaped name, its uncompressed size, its CRC in hexadecimal, and
  // then "ok" or the meaning of its extraction error.
  return text::EscapeControlBytes(e.Entry.Name) + "  " + std::to_string(e.Entry.UncompressedSize) + " bytes  CRC " +
         text::Hex(e.Entry.Crc32, 8) + "  " + (e.Error == zip::ZipError::None ? "ok" : EntryErrorText(e.Error));
}

std::string FormatListing(const ReportInspection& r, const ReportContents& c) {
  std::string out = "archive: " + std::to_string(r.ArchiveSize) + " bytes, " +
                    Counted(r.Entries.size(), "entry", "entries") +
                    (r.State == ArchiveState::Recovered ? " (found without the directory)" : "") + "\n";
  out += Keys(r) + Rehearsal(c) + Results(c);
  // The section for other entries appears only when there are any.
  if (!c.Foreign.empty()) {
    out += "other entries: " + std::to_string(c.Foreign.size()) + "\n";
    for (const InspectedEntry* e : c.Foreign) out += "  " + FormatEntry(*e) + "\n";
  }
  return out;
}

}  // namespace qrvl::reportinspector

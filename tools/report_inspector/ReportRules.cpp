/*
 * Sorts an inspected report's entries by kind and checks the report against the starter's rules.
 * SortEntries splits the entries into rehearsal-list entries, result files grouped by base and
 * ordered by number, and foreign entries, keeping pointers into the inspection rather than copies.
 * VerifyReport runs the archive, comment, entry and content checks in that order, each appending
 * one sentence per problem to a shared vector. It stops after the archive check when the bytes are
 * no zip archive.
 */
#include "ReportRules.h"

#include <algorithm>
#include <map>

#include "lexicon/RehearsalList.h"
#include "lexicon/ReportArchive.h"
#include "lexicon/ReportEntryNames.h"
#include "text/AnsiText.h"
#include "zip/ZipEdit.h"

namespace qrvl::reportinspector {

namespace {

std::string Entry(const InspectedEntry& e) { return "entry " + Quoted(e.Entry.Name); }

// Gives at most one sentence: one for Unreadable, none for Whole, and for a recovered archive one
// sentence that joins why the directory was not used with where the header walk stopped.
void ArchiveProblems(const ReportInspection& r, std::vector<std::string>& out) {
  if (r.State == ArchiveState::Unreadable) {
    out.push_back("this is no zip archive");
    return;
  }
  if (r.State == ArchiveState::Whole) return;
  std::string why;
  // CommentKnown decides which cause is named: with it, the directory itself failed with
  // DirectoryError; without it, the end record was not found.
  if (r.CommentKnown) {
    why = std::string("the archive's directory is damaged (") + zip::ZipErrorText(r.DirectoryError) + ")";
  } else {
    why = "the archive's end record is missing (cut off?), so its directory cannot be read";
  }
  why += "; the entries were found by walking their headers";
  const std::string at = std::to_string(r.Walk.Offset);
  // The walk's stop reason adds a tail. A copy cut at byte lesson+60 gives "ends at byte lesson+60
  // inside the record at byte lesson"; BadFormat names where the skipped bytes begin.
  switch (r.Walk.Reason) {
    case zip::ZipError::None: break;
    case zip::ZipError::Truncated:
      why += "; the archive is cut off: it ends at byte " + std::to_string(r.ArchiveSize) +
             " inside the record at byte " + at;
      break;
    case zip::ZipError::BadFormat:
      why += "; the bytes from byte " + at + " on are no zip record and are passed over";
      break;
    default: why += "; the record at byte " + at + " cannot be read here"; break;
  }
  out.push_back(why);
}

// Each check stops at the first of these: end record lost, empty comment, no TAB. Only a comment
// that passes all three can give both empty-key sentences together.
void CommentProblems(const ReportInspection& r, std::vector<std::string>& out) {
  if (r.State == ArchiveState::Unreadable) return;
  if (!r.CommentKnown) {
    out.push_back("the archive's end record is lost, and with it the comment: the report keys are unknown");
    return;
  }
  if (r.Comment.empty()) {
    out.push_back("the archive has no comment: the report keys are missing");
    return;
  }
  // SplitReportComment splits at the first TAB, so "a\tb\tc" gives the keys "a" and "b\tc".
  const std::optional<ReportKeys> keys = SplitReportComment(r.Comment);
  if (!keys) {
    out.push_back("the comment " + Quoted(r.Comment) +
                  " holds no TAB: the starter cannot read the report keys from it");
    return;
  }
  if (keys->Key1.empty()) out.push_back("the comment's first report key is empty");
  if (keys->Key2.empty()) out.push_back("the comment's second report key is empty");
}

void EntryProblems(const ReportInspection& r, std::vector<std::string>& out) {
  size_t wrongPassword = 0, decrypted = 0;
  std::map<std::string, size_t> seen;
  for (const InspectedEntry& e : r.Entries) {
    if (e.Error != zip::ZipError::None) out.push_back(Entry(e) + ": " + EntryErrorText(e.Error));
    if (e.Entry.Encrypted) {
      // Only encrypted entries count toward the password check; each bool adds 0 or 1.
      wrongPassword += e.Error == zip::ZipError::WrongPassword;
      decrypted += e.Error == zip::ZipError::None;
    } else {
      out.push_back(Entry(e) + " is not encrypted (the starter encrypts every entry)");
    }
    // The count reaches 2 only once per name, so a name that occurs three times still gives one
    // sentence, placed at its second occurrence.
    if (++seen[e.Entry.Name] == 2) out.push_back(Entry(e) + " occurs more than once");
  }
  // One check byte in 256 passes a wrong password, so the others may fail their CRC instead.
  if (wrongPassword > 0 && decrypted == 0) out.push_back("no entry decrypts with the password: is it the right one?");
}

// Works on SortEntries' grouping, so a name that ParseResultEntryName refuses is reported as
// foreign, never as misnumbered.
void ContentProblems(const ReportContents& c, std::vector<std::string>& out) {
  if (c.Rehearsal.empty())
    out.push_back("the rehearsal list \"" + std::string(lexicon::kRehearsalEntryName) + "\" is missing");
  for (const ResultBase& b : c.Bases) {
    if (b.Entries.size() > lexicon::kReportEntriesPerBase) {
      out.push_back("the base " + Quoted(b.Base) + " holds " + std::to_string(b.Entries.size()) +
                    " result files; the starter keeps at most " + std::to_string(lexicon::kReportEntriesPerBase));
    }
    for (const InspectedEntry* e : b.Entries) {
      const std::optional<ResultEntryName> n = ParseResultEntryName(e->Entry.Name);
      const std::string digits = e->Entry.Name.substr(e->Entry.Name.rfind('_') + 1);
      // Writing the parsed number back as text catches leading zeros: "ex1_0100000" parses to
      // 100000, but "100000" differs from "0100000". "ex1_99999" fails the lower bound instead.
      if (n && (n->Number < lexicon::kFirstReportEntryNumber || std::to_string(n->Number) != digits))
        out.push_back(Entry(*e) + " is not numbered as the starter numbers result files (from " +
                      std::to_string(lexicon::kFirstReportEntryNumber) + " on)");
    }
  }
  for (const InspectedEntry* e : c.Foreign)
    out.push_back(Entry(*e) + " is no report entry (neither the rehearsal list nor a result file base_N)");
}

// The stem is the part before the first dot, in upper case. "con.txt" gives "CON" and matches,
// while "CONSOLE" and "COM" do not. "Com1" and "LPT9.log" pass the four-character digit test.
bool IsReservedDeviceName(std::string_view name) {
  const std::string stem = text::UpperAscii(name.substr(0, name.find('.')));
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

// Accepts an empty base ("_100000") and leading zeros. The nine-digit limit keeps the sum within
// int, and a ten-digit run is refused by its length alone. Folder parts fail IsPlainEntryName.
std::optional<ResultEntryName> ParseResultEntryName(std::string_view name) {
  const size_t underscore = name.rfind('_');
  if (underscore == std::string_view::npos || !zip::IsPlainEntryName(name)) return std::nullopt;
  const std::string_view digits = name.substr(underscore + 1);
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  ResultEntryName n;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n.Number = n.Number * 10 + (c - '0');
  }
  n.Base = std::string(name.substr(0, underscore));
  return n;
}

// The map orders bases as strings, and stable_sort orders each base by number, so "a_99" precedes
// "a_100002". Equal numbers keep archive order, as do Rehearsal and Foreign.
ReportContents SortEntries(const ReportInspection& inspection) {
  ReportContents c;
  std::map<std::string, std::vector<std::pair<int, const InspectedEntry*>>> bases;
  for (const InspectedEntry& e : inspection.Entries) {
    if (e.Entry.Name == lexicon::kRehearsalEntryName) {
      c.Rehearsal.push_back(&e);
    } else if (const std::optional<ResultEntryName> n = ParseResultEntryName(e.Entry.Name)) {
      bases[n->Base].emplace_back(n->Number, &e);
    } else {
      c.Foreign.push_back(&e);
    }
  }
  for (auto& [base, entries] : bases) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ResultBase b{base, {}};
    for (const auto& entry : entries) b.Entries.push_back(entry.second);
    c.Bases.push_back(std::move(b));
  }
  return c;
}

std::optional<std::vector<std::string>> RehearsalEntries(const ReportInspection& inspection) {
  if (inspection.Rehearsal != RehearsalRead::Read) return std::nullopt;
  lexicon::RehearsalList list;
  list.LoadFileText(inspection.RehearsalText);
  return list.Entries();
}

// The order of the calls is the order of the output; for an unreadable archive only "this is no
// zip archive" is returned.
std::vector<std::string> VerifyReport(const ReportInspection& inspection, const ReportContents& contents) {
  std::vector<std::string> out;
  ArchiveProblems(inspection, out);
  if (inspection.State == ArchiveState::Unreadable) return out;
  CommentProblems(inspection, out);
  EntryProblems(inspection, out);
  ContentProblems(contents, out);
  return out;
}

// Bytes of 128 and above pass, so "caf\xe9" is accepted. "/", "\\" and ":" in the refused set keep
// out folder parts and drive prefixes such as "C:x". ".hidden" passes; only "." and ".."
// themselves are refused.
bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsReservedDeviceName(name);
}

}  // namespace qrvl::reportinspector

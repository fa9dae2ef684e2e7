// Reading a saved report (a byte copy of the report archive) as far as it
// can be read: the directory, or, when that is damaged or cut off, the
// entries found by walking their local headers; every entry decrypted with
// the password and checked against its CRC. Entries are checked piece by
// piece and not kept: a report that inflates to gigabytes is checked in the
// memory of one buffer. Only the rehearsal list is read into memory, up to a
// limit, for the listing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ZipReader.h"

namespace qrvl::reportinspector {

enum class ArchiveState {
  Whole,       // the central directory was read
  Recovered,   // it was not: the entries come from their local headers
  Unreadable,  // no zip archive at all
};

struct InspectedEntry {
  zip::ZipEntry Entry;                        // name, sizes and CRC as the archive gives them
  zip::ZipError Error = zip::ZipError::None;  // of extracting it with the password
  bool Checked = true;                        // false: not extracted (EntryChecks::RehearsalOnly)
};

// How much InspectReport reads: every entry, decrypted and checked against
// its CRC (a verify), or only the rehearsal list, for a reader that looks
// into the result files itself and only as far as it needs.
enum class EntryChecks { All, RehearsalOnly };

// The largest rehearsal list read for the listing. The starter's lists hold
// a line per practice item, far below this; a larger one is checked like any
// entry, but not listed.
inline constexpr size_t kLargestListedRehearsal = size_t{1} << 20;

enum class RehearsalRead {
  Missing,     // no entry "rehearsal.txt"
  Read,        // its text is in RehearsalText
  Unreadable,  // it does not decrypt, inflate or match its CRC
  TooLarge,    // it reads, but is larger than kLargestListedRehearsal
};

struct ReportInspection {
  size_t ArchiveSize = 0;
  ArchiveState State = ArchiveState::Unreadable;
  zip::ZipError DirectoryError = zip::ZipError::None;  // why the directory was not read
  zip::ZipReader::LocalWalkEnd Walk;                   // Recovered: where the walk ended
  bool CommentKnown = false;                           // the end record, which holds the comment, was read
  std::string Comment;
  std::vector<InspectedEntry> Entries;
  // The first entry "rehearsal.txt".
  RehearsalRead Rehearsal = RehearsalRead::Missing;
  std::string RehearsalText;
  // What extracts the entries: it views the archive's bytes, which must
  // outlive the inspection, and knows the password.
  zip::ZipReader Reader;
  std::string Password;
};

ReportInspection InspectReport(std::span<const uint8_t> archive, std::string_view password,
                               EntryChecks checks = EntryChecks::All);

// Entry `index` of the inspection, piece by piece into `sink`; only None at
// the end says the data was whole and matched its CRC.
zip::ZipError ExtractEntry(const ReportInspection& inspection, size_t index, const zip::ByteSink& sink);

// The two report keys as the starter reads them back from the comment: up
// to the first TAB, and everything after it. Nothing without a TAB.
struct ReportKeys {
  std::string Key1;
  std::string Key2;
};
std::optional<ReportKeys> SplitReportComment(std::string_view comment);

// For the output: a text from the report in double quotes, its control
// bytes written as \xNN.
std::string Quoted(std::string_view text);

// What an extraction failure means, for the output.
const char* EntryErrorText(zip::ZipError error);

}  // namespace qrvl::reportinspector

// libFuzzer target: the report inspector's reading path.
//
// Input: a saved report. It is inspected with the report password (the
// directory, or the local headers when that fails), its entries sorted,
// checked against the report's rules and listed. Whatever the bytes: an entry
// extracts as its check found, and when whole with its size and CRC; every
// entry lands in one group, a report without problems was read whole, and
// what the inspector prints holds no control byte but its line breaks
// (abort() otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ReportInspection.h"
#include "ReportListing.h"
#include "ReportRules.h"
#include "lexicon/ReportArchive.h"
#include "text/AnsiText.h"
#include "zip/Crc32.h"

using namespace qrvl;
using namespace qrvl::reportinspector;
using qrvl::fuzz::Check;

namespace {

// Names and texts from the report reach a terminal escaped.
void CheckPrintable(const std::string& text) {
  for (char c : text) Check(c == '\n' || !text::IsControlByte(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> archive(data, data + size);  // a copy of its own: ASan sees reads past it
  const ReportInspection r = InspectReport(archive, lexicon::kReportPassword);
  if (r.State == ArchiveState::Unreadable) Check(r.Entries.empty() && !r.CommentKnown);
  bool allRead = true;
  for (size_t i = 0; i < r.Entries.size(); ++i) {
    const InspectedEntry& e = r.Entries[i];
    // Extracting gives what checking found, and data of the size and CRC the archive gives.
    std::vector<uint8_t> data;
    const zip::ZipError error = ExtractEntry(r, i, [&data](std::span<const uint8_t> piece) {
      data.insert(data.end(), piece.begin(), piece.end());
      return true;
    });
    Check(error == e.Error);
    if (e.Error == zip::ZipError::None) {
      Check(data.size() == e.Entry.UncompressedSize && zip::Crc32(data) == e.Entry.Crc32);
    } else {
      allRead = false;
    }
    IsSafeFileName(e.Entry.Name);
  }

  const ReportContents c = SortEntries(r);
  size_t grouped = c.Rehearsal.size() + c.Foreign.size();
  for (const ResultBase& b : c.Bases) {
    Check(!b.Entries.empty());
    for (size_t i = 0; i < b.Entries.size(); ++i) {
      const auto n = ParseResultEntryName(b.Entries[i]->Entry.Name);
      Check(n.has_value() && n->Base == b.Base);
      if (i > 0) Check(ParseResultEntryName(b.Entries[i - 1]->Entry.Name)->Number <= n->Number);
    }
    grouped += b.Entries.size();
  }
  Check(grouped == r.Entries.size());
  RehearsalEntries(r);

  const std::vector<std::string> problems = VerifyReport(r, c);
  if (problems.empty()) Check(r.State == ArchiveState::Whole && r.CommentKnown && allRead && !c.Rehearsal.empty());
  for (const std::string& p : problems) CheckPrintable(p);
  CheckPrintable(FormatListing(r, c));
  return 0;
}

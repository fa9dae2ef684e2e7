#include "ReportInspection.h"

#include "text/AnsiText.h"

namespace qrvl::reportinspector {

ReportInspection InspectReport(std::span<const uint8_t> archive, std::string_view password) {
  ReportInspection r;
  r.ArchiveSize = archive.size();
  zip::ZipReader reader;
  r.DirectoryError = reader.Open(archive);
  if (r.DirectoryError == zip::ZipError::None) {
    r.State = ArchiveState::Whole;
    r.CommentKnown = true;
  } else {
    // A copy cut short or damaged in its directory still holds its entries.
    r.Walk = reader.OpenFromLocalHeaders(archive);
    r.CommentKnown = r.Walk.EndRecord;
    r.State = reader.Entries().empty() && !r.CommentKnown ? ArchiveState::Unreadable : ArchiveState::Recovered;
  }
  r.Comment = reader.Comment();
  for (size_t i = 0; i < reader.Entries().size(); ++i) {
    InspectedEntry e;
    e.Entry = reader.Entries()[i];
    e.Error = reader.Extract(i, e.Data, password);
    r.Entries.push_back(std::move(e));
  }
  return r;
}

std::optional<ReportKeys> SplitReportComment(std::string_view comment) {
  const size_t tab = comment.find('\t');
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
  }
  return "unreadable";
}

}  // namespace qrvl::reportinspector

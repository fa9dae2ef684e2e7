// Historical unit: the archive file operations of GetLexiconInfoFormUnit.
// The report archive's file operations on the Windows file system.
#pragma once

#include "RequestTimer.h"
#include "lexicon/ReportArchive.h"

namespace qrvl::starter {

class WindowsReportFiles : public lexicon::ReportFiles {
 public:
  bool Exists(const std::string& path) override;
  bool Read(const std::string& path, std::vector<uint8_t>& bytes) override;
  std::unique_ptr<lexicon::ReportFileWriter> Create(const std::string& path) override;
  // The player may be reading the archive just then: a few more tries before
  // the change is given up (and the old archive stays as it was).
  bool Rename(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;

  // What flushing and renaming took, for the request timing.
  ArchiveFileTimes Times;
};

// The local time now, as zip entries carry it.
lexicon::DosStamp DosStampNow();

}  // namespace qrvl::starter

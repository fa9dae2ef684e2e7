// The report side of the lexicon window: the open report with its two keys,
// the player's window, the rehearsal list, and the report archive they are
// kept in (requests "I", "C", "R", "-", "L", "S" and "V").
//
// Each handler returns the reply text. Failures that the player is told
// about are "*"; a failure to write the rehearsal list or to create the
// archive throws ReportFailure, which the window reports to the user and
// leaves the request unanswered.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lexicon/LexiconProtocol.h"
#include "lexicon/RehearsalList.h"
#include "lexicon/ReportArchive.h"

namespace qrvl::lexicon {

class ReportFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether "I" and "C" need the player's window: the classic player names it
// and is refused without one; a web client has none and counts by its activity.
enum class ClientWindowRule { Required, Ignored };

struct ReportSessionSetup {
  ReportFiles* Files = nullptr;
  // Where new archives go: MakeTempFileName's folder (see TempFileNames.h).
  std::function<std::string()> TempFolder;
  zip::RandomSource Random;         // empty: the system's
  std::function<DosStamp()> Clock;  // empty: 1 January 1980
};

class ReportSession {
 public:
  explicit ReportSession(ReportSessionSetup setup);

  // The request handlers; `arg1`, `arg2`, `rest` as the request gives them.
  // With ClientWindowRule::Ignored the client window is neither needed nor
  // changed.
  std::string OpenReport(std::string_view key1, std::string_view key2, std::string_view clientWindow,
                         ClientWindowRule rule = ClientWindowRule::Required);
  std::string ContinueReport(std::string_view savedReport, std::string_view clientWindow,
                             ClientWindowRule rule = ClientWindowRule::Required);
  std::string AddRehearsalEntry(std::string_view first, std::string_view second);
  std::string RemoveRehearsalEntry(std::string_view first, std::string_view second);
  std::string SendRehearsalList() const;
  std::string StoreReportEntry(std::string_view base, std::string_view file);
  std::string ReportPath() const { return Zipper.FileName(); }  // "V"; empty: no reply

  bool IsReportOpen() const { return ReportOpen; }
  int32_t ClientWindowHandle() const { return ClientWindow; }
  const std::string& Key1() const { return ReportKey1; }
  const std::string& Key2() const { return ReportKey2; }
  const RehearsalList& Rehearsal() const { return RehearsalList_; }
  const ReportArchive& Archive() const { return Zipper; }

  // The archive's path, empty when there is none, it holds no entry or its
  // directory cannot be read.
  std::string GetReportFileName() const;
  // Deletes the archive file (the session is over); the name is forgotten.
  void DeleteReportArchive();

 private:
  void NewReportArchive();
  void LoadRehearsalList();
  void SaveRehearsalList();
  void Stamp();
  void CommitOrThrow(const char* what);
  std::string ReportComment() const;

  ReportFiles& files_;
  std::function<std::string()> tempFolder_;
  std::function<DosStamp()> clock_;

  bool ReportOpen = false;
  std::string ReportKey1;
  std::string ReportKey2;
  int32_t ClientWindow = 0;
  RehearsalList RehearsalList_;
  ReportArchive Zipper;
};

}  // namespace qrvl::lexicon

// What the loopback server asks of the lexicon service. The starter's
// implementation hands each call to the thread the classic requests are
// served on, so the report state is never touched by two at once; the
// server's threads may call at the same time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/WebPages.h"

namespace qrvl::web {

class WebBackend {
 public:
  virtual ~WebBackend() = default;
  // A request text as the classic path takes it (see PlanRequest); the reply,
  // or nothing when the classic path would send none.
  virtual std::optional<std::string> Request(const std::string& text) = 0;
  virtual bool IsReportOpen() = 0;
  // "S" with the result file's bytes: "OK" or "*".
  virtual std::string Store(const std::string& base, std::string_view bytes) = 0;
  // "C" with a saved report's bytes: "OK" or "*".
  virtual std::string Continue(std::string_view bytes) = 0;
  // The open report's entries; false when no report is open.
  virtual bool ReportEntries(std::vector<ReportEntryInfo>& entries) = 0;
  // One entry's decrypted bytes; false when there is no such entry.
  virtual bool ReportEntry(const std::string& name, std::string& bytes) = 0;
};

}  // namespace qrvl::web

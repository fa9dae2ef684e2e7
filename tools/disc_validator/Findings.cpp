/*
 * Turns findings into output text: severity names, a count per severity and a closing summary
 * line.
 */
#include "Findings.h"

#include <algorithm>

namespace qrvl::discvalidator {

const char* SeverityName(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
  }
  // Reached only for a value outside the enum; it is then shown as info.
  return "info";
}

size_t Findings::Count(Severity level) const {
  return static_cast<size_t>(
      std::count_if(list_.begin(), list_.end(), [level](const Finding& f) { return f.Level == level; }));
}

std::string FormatFinding(const Finding& f) { return std::string(SeverityName(f.Level)) + ": " + f.Text; }

namespace {

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string SummaryLine(const Findings& findings, bool starterRefusesToStart) {
  const size_t errors = findings.Count(Severity::Error);
  std::string line = "summary: " + Counted(errors, "error", "errors") + ", " +
                     Counted(findings.Count(Severity::Warning), "warning", "warnings") + ": ";
  // A starter that refuses to start outranks any error count. For example, 1 error and 2 warnings
  // without refusal give "summary: 1 error, 2 warnings: the disc is not good".
  if (starterRefusesToStart) return line + "the starter will not start from this folder";
  if (errors > 0) return line + "the disc is not good";
  return line + "the disc is good";
}

}  // namespace qrvl::discvalidator

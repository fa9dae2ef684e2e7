// The validator's findings as the tests read them: the lines of one severity,
// and a table case's expected error and warning.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Findings.h"

namespace qrvl::discvalidator::test {

// The texts of the findings of one severity, a line each.
inline std::string Lines(const Findings& f, Severity level) {
  std::string out;
  for (const Finding& x : f.List())
    if (x.Level == level) out += x.Text + "\n";
  return out;
}

inline bool Has(const std::string& lines, std::string_view part) { return lines.find(part) != std::string::npos; }

// `error` and `warning`: a part of one line each; empty: none at all.
inline void ExpectFindings(const Findings& f, std::string_view what, const char* error, const char* warning) {
  const std::string errors = Lines(f, Severity::Error), warnings = Lines(f, Severity::Warning);
  EXPECT_TRUE(*error ? Has(errors, error) : errors.empty()) << what << ":\n" << errors;
  EXPECT_TRUE(*warning ? Has(warnings, warning) : warnings.empty()) << what << ":\n" << warnings;
}

}  // namespace qrvl::discvalidator::test

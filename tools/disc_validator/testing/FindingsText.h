// The validator's findings as the tests read them: the lines of one severity,
// a table case's expected error and warning, and the runner of tables whose
// cases each damage a good subject.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

// A case that changes a good subject (a course's files, the menu's picture
// sizes), and the error and warning a check must then find, as for
// ExpectFindings.
template <typename Subject>
struct ChangeCase {
  const char* what;
  std::function<void(Subject&)> change;
  const char* error;
  const char* warning;
};

// Each case changes its own copy of `good`, `check` finds on the changed copy
// (and may read what else the case holds), and the findings must be the
// case's. `Cases` holds ChangeCase or any struct with the same four members.
template <typename Cases, typename Subject, typename Check>
void ExpectFindingsOfChanges(const Cases& cases, const Subject& good, const Check& check) {
  for (const auto& c : cases) {
    Subject changed = good;
    c.change(changed);
    Findings f;
    check(changed, c, f);
    ExpectFindings(f, c.what, c.error, c.warning);
  }
}

}  // namespace qrvl::discvalidator::test

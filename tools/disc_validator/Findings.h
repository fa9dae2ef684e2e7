// What the validator found: one line per finding, each with a severity.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qrvl::discvalidator {

enum class Severity { Error, Warning, Info };

// "error", "warning" or "info", as the output lines begin.
const char* SeverityName(Severity s);

struct Finding {
  Severity Level;
  std::string Text;
};

class Findings {
 public:
  void Error(std::string text) { Add(Severity::Error, std::move(text)); }
  void Warning(std::string text) { Add(Severity::Warning, std::move(text)); }
  void Info(std::string text) { Add(Severity::Info, std::move(text)); }
  void Add(Severity level, std::string text) { list_.push_back({level, std::move(text)}); }

  const std::vector<Finding>& List() const { return list_; }
  size_t Count(Severity level) const;
  bool Good() const { return Count(Severity::Error) == 0; }

 private:
  std::vector<Finding> list_;
};

// "error: text"
std::string FormatFinding(const Finding& f);

// "summary: 2 errors, 1 warning: ..." with what the errors mean for the starter.
std::string SummaryLine(const Findings& findings, bool starterRefusesToStart);

}  // namespace qrvl::discvalidator

// Report archive files in memory, with a countdown to failure: every write,
// flush, close, rename and delete is one step, and the step numbered
// FailAt (counted from 1) fails. Tests walk FailAt over every step of a
// change to see what a failure at each point leaves behind.
#pragma once

#include <string>

#include "lexicon/MemoryReportFiles.h"

namespace qrvl::lexicon::test {

class CountdownReportFiles : public MemoryReportFiles {
 public:
  int FailAt = 0;  // 0: nothing fails
  int Steps = 0;   // steps taken so far
  int Renames = 0;
  std::string FailedStep;  // what the failing step was: "create", "write", ...

  bool Rename(const std::string& from, const std::string& to) override {
    const bool renamed = MemoryReportFiles::Rename(from, to);
    Renames += renamed ? 1 : 0;
    return renamed;
  }

 protected:
  bool StepFails(const char* step) override {
    if (++Steps != FailAt) return false;
    FailedStep = step;
    return true;
  }
};

}  // namespace qrvl::lexicon::test

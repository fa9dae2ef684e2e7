// Report archive files kept in memory: what the class reports' maker writes
// reports with before they go to disk, and the base of the tests' files that
// fail on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::lexicon {

class MemoryReportFiles : public ReportFiles {
 public:
  std::map<std::string, std::vector<uint8_t>> Files;

  bool Exists(const std::string& path) override;
  bool Read(const std::string& path, std::vector<uint8_t>& bytes) override;
  std::unique_ptr<ReportFileWriter> Create(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;

 protected:
  // Whether this step ("create", "write", "flush", "close", "rename",
  // "delete") fails; none does here. A failed write has still put the first
  // half of its bytes in the file, as a full disk may leave it.
  virtual bool StepFails(const char* step);

 private:
  class Writer;
};

}  // namespace qrvl::lexicon

// Report archive files in memory, with a countdown to failure: every write,
// flush, close, rename and delete is one step, and the step numbered
// FailAt (counted from 1) fails. Tests walk FailAt over every step of a
// change to see what a failure at each point leaves behind.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::lexicon::test {

class MemoryReportFiles : public ReportFiles {
 public:
  std::map<std::string, std::vector<uint8_t>> Files;
  int FailAt = 0;  // 0: nothing fails
  int Steps = 0;   // steps taken so far
  int Renames = 0;
  std::string FailedStep;  // what the failing step was: "create", "write", ...

  bool Exists(const std::string& path) override { return Files.count(path) != 0; }
  bool Read(const std::string& path, std::vector<uint8_t>& bytes) override {
    auto it = Files.find(path);
    if (it == Files.end()) return false;
    bytes = it->second;
    return true;
  }
  std::unique_ptr<ReportFileWriter> Create(const std::string& path) override {
    if (Fails("create")) return nullptr;
    Files[path].clear();
    return std::make_unique<Writer>(*this, path);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (Fails("rename") || !Exists(from)) return false;
    Files[to] = std::move(Files[from]);
    Files.erase(from);
    ++Renames;
    return true;
  }
  bool Delete(const std::string& path) override {
    if (Fails("delete")) return false;
    return Files.erase(path) != 0;
  }

 private:
  bool Fails(const char* step) {
    if (++Steps != FailAt) return false;
    FailedStep = step;
    return true;
  }

  class Writer : public ReportFileWriter {
   public:
    Writer(MemoryReportFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    bool Write(std::span<const uint8_t> bytes) override {
      // A failed write may still have put part of the bytes in the file.
      const size_t n = files_.Fails("write") ? bytes.size() / 2 : bytes.size();
      auto& file = files_.Files[path_];
      file.insert(file.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      return n == bytes.size();
    }
    bool Flush() override { return !files_.Fails("flush"); }
    bool Close() override { return !files_.Fails("close"); }

   private:
    MemoryReportFiles& files_;
    std::string path_;
  };
};

}  // namespace qrvl::lexicon::test

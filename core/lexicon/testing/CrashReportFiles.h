// Report archive files in memory that model what a power cut leaves on the
// disk, in the manner of the crash-testing file systems: a write reaches the
// file's cached content at once but its disk content only when the file is
// flushed; creating, renaming and deleting change the names on the disk at
// once, as a journaling file system does. Names lead to files (inodes), so a
// rename moves the file with whatever of it is on the disk.
//
// Every create, write, flush, close, rename and delete is a step. With CutAt
// set, the disk as it stands after that step is kept in Crashed; the run goes
// on as if nothing happened, so one run shows the cut after each of its steps
// in turn. Each cut is seen two ways: writes that were not flushed are lost
// (Dropped), or half of them did get there (Torn).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::lexicon::test {

class CrashReportFiles : public ReportFiles {
 public:
  struct Disk {
    std::map<std::string, std::vector<uint8_t>> Dropped;
    std::map<std::string, std::vector<uint8_t>> Torn;
  };

  int CutAt = 0;  // 0: no cut
  int Steps = 0;
  std::optional<Disk> Crashed;

  // A file as if it had been there, flushed, before the run.
  void Put(const std::string& path, std::vector<uint8_t> bytes) {
    auto file = std::make_shared<File>();
    file->Cached = bytes;
    file->Flushed = std::move(bytes);
    names_[path] = file;
  }
  // What the program sees now.
  std::map<std::string, std::vector<uint8_t>> Cached() const {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& [name, file] : names_) out[name] = file->Cached;
    return out;
  }

  bool Exists(const std::string& path) override { return names_.count(path) != 0; }
  bool Read(const std::string& path, std::vector<uint8_t>& bytes) override {
    auto it = names_.find(path);
    if (it == names_.end()) return false;
    bytes = it->second->Cached;
    return true;
  }
  std::unique_ptr<ReportFileWriter> Create(const std::string& path) override {
    auto file = std::make_shared<File>();
    names_[path] = file;
    Step();
    return std::make_unique<Writer>(*this, file);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    auto it = names_.find(from);
    if (it == names_.end()) return false;
    names_[to] = it->second;
    names_.erase(from);
    Step();
    return true;
  }
  bool Delete(const std::string& path) override {
    const bool erased = names_.erase(path) != 0;
    Step();
    return erased;
  }

 private:
  struct File {
    std::vector<uint8_t> Cached;
    std::vector<uint8_t> Flushed;  // what is on the disk
  };

  class Writer : public ReportFileWriter {
   public:
    Writer(CrashReportFiles& files, std::shared_ptr<File> file) : files_(files), file_(std::move(file)) {}
    bool Write(std::span<const uint8_t> bytes) override {
      file_->Cached.insert(file_->Cached.end(), bytes.begin(), bytes.end());
      files_.Step();
      return true;
    }
    bool Flush() override {
      file_->Flushed = file_->Cached;
      files_.Step();
      return true;
    }
    bool Close() override {
      files_.Step();
      return true;
    }

   private:
    CrashReportFiles& files_;
    std::shared_ptr<File> file_;
  };

  void Step() {
    if (++Steps != CutAt) return;
    Disk disk;
    for (const auto& [name, file] : names_) {
      disk.Dropped[name] = file->Flushed;
      // The flushed part, then half of what came after it (a write that
      // replaced flushed bytes keeps them).
      std::vector<uint8_t> torn = file->Flushed;
      if (file->Cached.size() > torn.size()) {
        const size_t extra = (file->Cached.size() - torn.size()) / 2;
        torn.insert(torn.end(), file->Cached.begin() + static_cast<std::ptrdiff_t>(torn.size()),
                    file->Cached.begin() + static_cast<std::ptrdiff_t>(torn.size() + extra));
      }
      disk.Torn[name] = std::move(torn);
    }
    Crashed = std::move(disk);
  }

  std::map<std::string, std::shared_ptr<File>> names_;
};

}  // namespace qrvl::lexicon::test

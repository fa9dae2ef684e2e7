/*
 * Keeps each report file as a byte vector in the Files map, keyed by path. Every operation first
 * asks StepFails whether its step fails, so a subclass can make any step fail, while the base
 * class never does. Create empties the path's entry and returns a Writer that appends to that
 * entry through the map.
 */
#include "lexicon/MemoryReportFiles.h"

#include <utility>

namespace qrvl::lexicon {

class MemoryReportFiles::Writer : public ReportFileWriter {
 public:
  Writer(MemoryReportFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
  bool Write(std::span<const uint8_t> bytes) override {
    // A failing write keeps half the bytes and reports false. For example, a 21-byte write keeps
    // 10 bytes, by integer division.
    const size_t n = files_.StepFails("write") ? bytes.size() / 2 : bytes.size();
    auto& file = files_.Files[path_];
    file.insert(file.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return n == bytes.size();
  }
  bool Flush() override { return !files_.StepFails("flush"); }
  bool Close() override { return !files_.StepFails("close"); }

 private:
  MemoryReportFiles& files_;
  std::string path_;
};

bool MemoryReportFiles::Exists(const std::string& path) { return Files.count(path) != 0; }

bool MemoryReportFiles::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  const auto it = Files.find(path);
  if (it == Files.end()) return false;
  bytes = it->second;
  return true;
}

std::unique_ptr<ReportFileWriter> MemoryReportFiles::Create(const std::string& path) {
  if (StepFails("create")) return nullptr;
  Files[path].clear();
  return std::make_unique<Writer>(*this, path);
}

bool MemoryReportFiles::Rename(const std::string& from, const std::string& to) {
  if (StepFails("rename") || !Exists(from)) return false;
  // The bytes are moved out before the erase, so when from and to are equal they survive: the
  // entry is recreated under to.
  std::vector<uint8_t> bytes = std::move(Files[from]);
  Files.erase(from);
  Files[to] = std::move(bytes);
  return true;
}

bool MemoryReportFiles::Delete(const std::string& path) {
  if (StepFails("delete")) return false;
  return Files.erase(path) != 0;
}

bool MemoryReportFiles::StepFails(const char* /*step*/) { return false; }

}  // namespace qrvl::lexicon

// What goes on the disc, file by file: the course folder as it stands, with
// the starter, the player installer and the autorun file at the root. The
// validator's checks read it as they read a disc, and the image is written
// from the same list, so what was checked is what is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DiscChecks.h"
#include "DiscFiles.h"
#include "Findings.h"
#include "Outcome.h"

namespace qrvl::discbuilder {

struct DiscEntry {
  std::string DiscPath;          // "\UI\texts\UI.txt", as the disc names it
  std::filesystem::path Source;  // the file (or empty folder) it is made from
  bool EmptyFolder = false;
  uintmax_t Size = 0;
};

class DiscLayout : public discvalidator::DiscFiles {
 public:
  // The course folder's files and folders, symbolic links to files taken as
  // the files. What cannot go on a disc (other special files, names with a
  // backslash or a line break) is left out with a finding. Fails, saying
  // why, when the folder cannot be read.
  tools::Outcome<> AddCourse(const std::filesystem::path& course, discvalidator::Findings& out);

  // A file at `discPath`, in place of one the course has there under any
  // letter case (which is then named in `replaced`).
  void Put(const std::string& discPath, const std::filesystem::path& source, std::string* replaced = nullptr);

  // The disc path of a file the layout holds, letter case aside.
  std::optional<std::string> Find(const std::string& discPath) const;

  // In the order of their disc paths.
  std::vector<DiscEntry> Entries() const;
  discvalidator::DiscPaths Paths() const;

  bool FileExists(const std::string& path) override;
  discvalidator::ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override;

 private:
  void Add(DiscEntry entry);
  const DiscEntry* Lookup(const std::string& discPath) const;

  std::map<std::string, DiscEntry> entries_;  // by disc path
  std::map<std::string, std::string> upper_;  // upper-case disc path: the first spelling
};

}  // namespace qrvl::discbuilder

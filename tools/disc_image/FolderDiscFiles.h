// The content of a folder of this system (a mounted disc, a copy of one).
// The starter runs on Windows, where names are found whatever their letter
// case; a disc mounted here may show them in another case, so each part of
// a path is matched without regard to ASCII case when it is not there as
// written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "DiscFiles.h"
#include "Outcome.h"

namespace qrvl::discvalidator {

class FolderDiscFiles : public DiscFiles {
 public:
  explicit FolderDiscFiles(std::filesystem::path root) : root_(std::move(root)) {}

  // Fails, with the reason, when the root is no folder whose content can be listed.
  tools::Outcome<> CanRead() const;

  bool FileExists(const std::string& path) override;
  ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override;
  PathState Examine(const std::string& path) override;
  ReadResult ReadPieces(const std::string& path, const std::function<void(std::span<const uint8_t>)>& piece) override;

 private:
  // Where a content path leads, or, when a folder on the way cannot be read,
  // what stands in the way (`blocked`); nothing and no reason when it is not there.
  std::optional<std::filesystem::path> Resolve(const std::string& path, std::string& blocked) const;
  std::optional<std::filesystem::path> RegularFile(const std::string& path) const;

  std::filesystem::path root_;
};

}  // namespace qrvl::discvalidator

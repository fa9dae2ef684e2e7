// The Windows side of the validator: files and the volume through the
// system, pictures decoded by the imaging component as the starter decodes
// them.
#pragma once

#include <string>

#include "Checks.h"
#include "DiscFiles.h"
#include "Outcome.h"
#include "Picture.h"

namespace qrvl::discvalidator {

// `root` as the starter holds its content root: "D:" or "C:\Course", no
// separator at the end; content paths are appended to it.
class WinDiscFiles : public DiscFiles {
 public:
  explicit WinDiscFiles(std::string root) : root_(std::move(root)) {}
  bool FileExists(const std::string& path) override;
  ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override;
  PathState Examine(const std::string& path) override;
  ReadResult ReadPieces(const std::string& path, const std::function<void(std::span<const uint8_t>)>& piece) override;

 private:
  std::string root_;
};

class WicPictureDecoder : public PictureDecoder {
 public:
  explicit WicPictureDecoder(std::string root) : root_(std::move(root)) {}
  tools::Outcome<DecodedPicture> Decode(const std::string& path) override;
  std::string Description() const override;

 private:
  win::ComInitializer com_;
  std::string root_;
};

// Done when `root` is a folder whose content can be listed; else the
// system's reason.
tools::Outcome<> CanReadFolder(const std::string& root);

// The label and drive type of the volume that holds `root`.
VolumeInfo ReadVolumeInfo(const std::string& root);

}  // namespace qrvl::discvalidator

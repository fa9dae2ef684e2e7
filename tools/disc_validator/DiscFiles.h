// How the validator reaches the content: files named as the starter names
// them, relative to the content root and beginning with a backslash
// ("\UI\texts\UI.txt"). The native command reads a folder, the Windows one
// goes through the system, and tests hold the files in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvl::discvalidator {

enum class [[nodiscard]] ReadResult{Ok, Missing, Unreadable};

class DiscFiles {
 public:
  virtual ~DiscFiles() = default;
  // A file, not a folder.
  virtual bool FileExists(const std::string& path) = 0;
  virtual ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) = 0;
};

// A picture decoded as the starter decodes it. Where no decoder is at hand
// (natively) the validator checks the JPEG structure instead.
struct DecodedPicture {
  bool Decoded = false;
  int Width = 0;
  int Height = 0;
  std::string Error;  // why it did not decode
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual DecodedPicture Decode(const std::string& path) = 0;
  // For the output: how pictures were checked.
  virtual std::string Description() const = 0;
};

}  // namespace qrvl::discvalidator

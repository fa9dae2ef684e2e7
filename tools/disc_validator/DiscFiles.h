// How the validator reaches the content: files named as the starter names
// them, relative to the content root and beginning with a backslash
// ("\UI\texts\UI.txt"). The native command reads a folder, the Windows one
// goes through the system, and tests hold the files in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Outcome.h"

namespace qrvl::discvalidator {

// (clang-format misreads an attribute on an enum)
// clang-format off
enum class [[nodiscard]] ReadResult {Ok, Missing, Unreadable};
// clang-format on

// What stands at a content path, so that a message can say what is wrong
// rather than call everything that is not a readable file missing.
struct PathState {
  enum Kind {
    File,
    Missing,      // nothing of that name
    Folder,       // a folder where a file should be
    NotAFile,     // a device, a pipe, a socket
    Unreachable,  // a folder on the way cannot be read, a link loops, ...
  };
  Kind What = Missing;
  std::string Why;  // Unreachable: what stands in the way, e.g. "the folder \UI cannot be read: Permission denied"
};

class DiscFiles {
 public:
  virtual ~DiscFiles() = default;
  // A file, not a folder.
  virtual bool FileExists(const std::string& path) = 0;
  virtual ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) = 0;

  // For the messages: what stands at `path`. Where nothing more is known, a
  // file or nothing.
  virtual PathState Examine(const std::string& path) {
    return PathState{FileExists(path) ? PathState::File : PathState::Missing, ""};
  }
  // The file piece by piece, for files read only to be scanned, so that a
  // huge one is never held whole. By default in one piece.
  virtual ReadResult ReadPieces(const std::string& path, const std::function<void(std::span<const uint8_t>)>& piece) {
    std::vector<uint8_t> bytes;
    const ReadResult r = Read(path, bytes);
    if (r == ReadResult::Ok) piece(bytes);
    return r;
  }
};

// A picture decoded as the starter decodes it. Where no decoder is at hand
// (natively) the validator checks the JPEG structure instead.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  // Fails with the decoder's reason.
  virtual tools::Outcome<DecodedPicture> Decode(const std::string& path) = 0;
  // For the output: how pictures were checked.
  virtual std::string Description() const = 0;
};

}  // namespace qrvl::discvalidator

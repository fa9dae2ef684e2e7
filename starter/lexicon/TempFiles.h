// Historical unit: AlgTempFileUnit.
// The player's temporary folder and the temporary files in it: media answers
// and the report archive.
#pragma once

#include <string>

#include "lexicon/LexiconService.h"

namespace qrvl::starter {

// The system's temporary folder with its trailing backslash; empty when it
// cannot be had.
std::string GetTempDir();
// The folder temporary names go in: "Quorvel" in the temporary folder when it
// exists, else the temporary folder itself, "C:/" when there is none.
std::string TempNameFolder();
// At start-up: deletes the sound files a previous run left in the player's
// temporary folder, or creates that folder.
void CleanTempFolder();
// At start-up and when the web player stops: deletes the web player's media
// and redirect files (each redirect file holds a sign-in token) that this or
// an earlier run left in the player's temporary folder.
void CleanWebTempFiles();

// The lexicon service's temporary files on the Windows file system.
class WindowsTempFiles : public lexicon::TempFileSystem {
 public:
  std::string NameFolder() override { return TempNameFolder(); }
  bool Exists(const std::string& path) override;
  bool Write(const std::string& path, std::span<const uint8_t> bytes) override;
  bool Delete(const std::string& path) override;
  // Resolved with GetFullPathName and GetLongPathName, so that "..", short
  // names and letter case cannot make a file elsewhere look like one of ours.
  bool IsPlayerTempFile(const std::string& path) override;
};

}  // namespace qrvl::starter

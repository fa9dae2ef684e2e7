// A look at a disc image's folders before any file of it is read: its volume
// labels, and whether its directory records can be trusted. An image from
// anyone may hold names that leave the disc ("..", "a/b"), folders that lead
// back to themselves, trees thousands of levels deep, files whose data lies
// beyond the image's end, and thousands of files declared on one shared
// extent that would fill a disk when extracted. The readers that resolve or
// drop such records cannot say so; this walk reads the records themselves,
// for these checks only, in a fixed buffer, and visits each folder once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DiscChecks.h"
#include "Findings.h"
#include "ImageBytes.h"
#include "Outcome.h"

namespace qrvl::discvalidator {

// Deeper folders are not visited: Windows opens no path this long anyway.
inline constexpr int kDeepestFolder = 100;
// Files and folders of one tree. A 700 MB CD holds at most some 350,000
// files that are not empty (one 2 KiB sector each); the listing's memory
// grows with the entries (some 65 MiB for 100,000), so this bounds it too.
inline constexpr uint64_t kMostEntries = 300'000;

struct ImageSurvey {
  uint64_t ImageSize = 0;
  std::string PrimaryVolumeId;                // of the ISO 9660 descriptor
  std::optional<std::string> JolietVolumeId;  // when the image has Joliet names
  NameTree Tree = NameTree::Iso9660;
  // No loop, no folder too deep or beyond the end, no file beyond the end,
  // no more declared than the image holds: its files may be read.
  bool Sound = false;
  uint64_t Files = 0;    // in the tree Windows reads
  uint64_t Folders = 0;  // likewise, the root aside
  uint64_t DeclaredBytes = 0;

  // The label Windows shows: the Joliet one when there is Joliet.
  const std::string& Label() const { return JolietVolumeId ? *JolietVolumeId : PrimaryVolumeId; }
};

// Reads the volume descriptors and walks both trees (the Joliet one, the
// one Windows reads, and the ISO 9660 one beneath it). Adds a finding for
// each fault, a few of each kind. Fails, saying why, when the image has no
// ISO 9660 volume descriptors.
tools::Outcome<ImageSurvey> SurveyImage(const ImageBytes& bytes, Findings& out);

}  // namespace qrvl::discvalidator

// A disc image (.iso) read back as Windows will read the pressed disc:
// its volume labels and its files under their Joliet names (or, without
// Joliet, its ISO 9660 names). Read through xorriso, isoinfo and blkid,
// which know the format; the files are extracted into a folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "DiscChecks.h"
#include "DiscValidator.h"
#include "Findings.h"

namespace qrvl::discvalidator {

struct DiscImageInfo {
  std::string PrimaryVolumeId;                // of the ISO 9660 descriptor
  std::optional<std::string> JolietVolumeId;  // when the image has Joliet names
  NameTree Tree = NameTree::Iso9660;
  DiscPaths Paths;  // every file, from the root ("\UI\texts\UI.txt")

  // The label Windows shows: the Joliet one when there is Joliet.
  const std::string& Label() const { return JolietVolumeId ? *JolietVolumeId : PrimaryVolumeId; }
};

// Extracts the image's files into `into` (a folder that does not exist yet)
// and tells what it holds. "" when done, else why the image cannot be read.
std::string ExtractDiscImage(const std::string& image, const std::filesystem::path& into, DiscImageInfo& info);

// Every file under `root`, as paths from the root with backslashes, sorted.
DiscPaths ListDiscPaths(const std::filesystem::path& root);

// The labels against each other.
void CheckImageLabels(const DiscImageInfo& info, Findings& out);

// Every check of a whole disc on an image: its labels and the layout profile
// they select, the content root's checks, what Windows starts from it, the
// programs at its root and the names the starter needs. "" when the image
// could be read, else why not.
std::string ValidateDiscImage(const std::string& image, DiscReport& report);

}  // namespace qrvl::discvalidator

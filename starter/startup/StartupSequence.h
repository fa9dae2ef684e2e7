// Historical unit: Start (program unit).
// The starter's start-up sequence: single instance, content root, content
// check, the two windows and the message loop.
#pragma once

#include <optional>
#include <string>

namespace qrvl::starter {

// The folder of the program when it holds the course, otherwise the drive the
// user picks. False only when the user closed the drive question without a drive.
bool ResolveContentRoot(std::string& root, bool& knownCd);
// True when all required files exist; sets TestOnly when the practice part is missing.
bool CheckContent(const std::string& root);
// The label of the volume whose root is root + "\"; throws PlatformError when
// the volume information cannot be read.
std::string ReadVolumeLabel(const std::string& root);
// The label, or nothing when it cannot be read (no disc in the drive).
std::optional<std::string> TryReadVolumeLabel(const std::string& root);
bool IsKnownCdLabel(const std::string& drive);
// The root of the volume that holds path, without a trailing separator ("R:"
// for "R:\course").
std::string VolumeRootOf(const std::string& path);

// The whole run of the program; its exit code.
int RunStarter();

}  // namespace qrvl::starter

// Historical unit: Start (program unit).
// The starter's start-up sequence: single instance, content root, content
// check, the two windows and the message loop.
#pragma once

#include <optional>
#include <string>

#include "StarterContext.h"

namespace qrvl::starter {

// Fills the context's program folder, content root and known-label flag: the
// content root is the folder of the program when it holds the course,
// otherwise the drive the user picks. False only when the user closed the
// drive question without a drive.
bool ResolveContentRoot(StarterContext& context);
// True when all required files exist. Sets testOnly when they do but the
// practice part is missing; never clears it.
bool CheckContent(const std::string& root, bool& testOnly);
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

// What the start-up sequence found out about the course, handed to the
// windows that need it instead of being kept in process-wide variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup/ContentPaths.h"

namespace qrvl::starter {

struct StarterContext {
  // The folder of Start.exe, without a trailing separator. The lexicon table
  // lies there, also when the course itself is on another drive.
  std::string ProgramFolder;
  // The content root without a trailing separator: the program's folder, or
  // the drive the user chose ("d:").
  std::string ContentRoot;
  // The content root lies on a CD-ROM drive with an accepted volume label.
  bool KnownCdLabel = false;
  // The label of that CD-ROM drive, read once at start-up; nothing for
  // another drive or one whose label cannot be read. The layout profile is
  // chosen by it.
  std::optional<std::string> CdLabel;
  // The course has no practice part. The content check and the layout
  // profile may set it; nothing clears it again.
  bool TestOnly = false;

  // The full path of a course file given relative to the content root.
  std::string ContentPath(std::string_view relative) const { return startup::ContentPath(ContentRoot, relative); }
};

}  // namespace qrvl::starter

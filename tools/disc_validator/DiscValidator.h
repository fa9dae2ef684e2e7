// Whether the starter will start and serve from a content root: every check
// of Checks.h in the order the starter meets what they check.
#pragma once

#include "Checks.h"
#include "DiscFiles.h"
#include "Findings.h"

namespace qrvl::discvalidator {

struct DiscReport {
  Findings Found;
  bool StarterRefuses = false;  // a required file is missing
};

// `decoder` null: the pictures' JPEG structure is checked instead.
// `progress` hears how far the long checks have come.
DiscReport ValidateDisc(DiscFiles& files, PictureDecoder* decoder, const VolumeInfo& volume,
                        const Progress& progress = {});

// A whole disc: the content root's checks, then what Windows starts from it
// and the programs at its root; after the findings `before` (the caller's own).
DiscReport ValidateWholeDisc(DiscFiles& files, PictureDecoder* decoder, const VolumeInfo& volume, Findings before = {});

}  // namespace qrvl::discvalidator

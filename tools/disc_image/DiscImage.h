// A disc image (.iso) read as Windows will read the pressed disc: its volume
// labels and its files under their Joliet names (or, without Joliet, its
// ISO 9660 names). Its records are surveyed first (ImageSurvey.h); only an
// image found sound has its files read, through libarchive, straight from
// the image: nothing is extracted.
#pragma once

#include <string>

#include "DiscValidator.h"
#include "Findings.h"
#include "ImageBytes.h"
#include "ImageSurvey.h"
#include "Outcome.h"

namespace qrvl::discvalidator {

// The labels against each other.
void CheckImageLabels(const ImageSurvey& survey, Findings& out);

// Every check of a whole disc on an image: its records, its labels and the
// layout profile they select, the content root's checks, what Windows starts
// from it, the programs at its root and the names the starter needs. Fails,
// saying why, when the image cannot be read (a file that is no ISO 9660
// image).
tools::Outcome<DiscReport> ValidateDiscImage(const ImageSource& image);

}  // namespace qrvl::discvalidator

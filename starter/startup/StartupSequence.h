// Historical unit: Start (program unit).
// The starter's start-up sequence: single instance, content root, content
// check, the two windows and the message loop.
#pragma once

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
// Notes what the content root's drive ("R:") says about the disc: its label,
// read here once when it is a CD-ROM drive, and whether that label is an
// accepted one. A label that cannot be read (no disc) makes an unknown disc.
// The layout profile is chosen later by the same label.
void NoteContentDrive(StarterContext& context, const std::string& drive, bool isCdRom);

// The whole run of the program; its exit code.
int RunStarter();

}  // namespace qrvl::starter

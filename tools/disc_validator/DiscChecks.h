// The checks of a whole disc, beyond those of its content root: what Windows
// starts when the disc is inserted, the programs at its root and the player
// components they carry, and the names as the disc's file system holds them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "DiscFiles.h"
#include "Findings.h"

namespace qrvl::discvalidator {

// "\autorun.inf": present, and its "open=" names a 32-bit Windows program on
// the disc; its icon is on the disc.
void CheckAutorun(DiscFiles& files, Findings& out);

// "\Start.exe" (required) and "\QuorvelPlayerInstaller.exe" (when there):
// 32-bit Windows programs, each carrying the two player components as zip
// archives in resources 1 and 2, both of one version that the program names.
void CheckDiscPrograms(DiscFiles& files, Findings& out);

// Joliet holds at most 64 UTF-16 characters in a name.
inline constexpr size_t kJolietLength = 64;

// Which names a disc image holds, as Windows reads them.
enum class NameTree {
  Joliet,   // long names in mixed case
  Iso9660,  // no Joliet names: Windows reads the upper-case ISO 9660 names
};

// Every file on the disc, as a path from its root ("\UI\texts\UI.txt").
using DiscPaths = std::vector<std::string>;

// Before an image is written: the names Joliet would change (too long, a
// character it cannot hold) and names Windows cannot tell apart (the same
// but for letter case).
void CheckNamesForJoliet(const DiscPaths& paths, Findings& out);

// On an image: each name the starter's paths need is on the disc as named
// (letter case aside, as Windows finds names); for one that is not, the
// name ISO 9660 or Joliet made of it, when the disc holds that.
void CheckNeededNames(const DiscPaths& paths, NameTree tree, Findings& out);

// The name Joliet keeps of `name` (64 characters at most; * / : ; ? \ and
// control characters become '_'), and the ISO 9660 name of level 1 (8.3
// upper case) and level 2 (31 characters upper case). UTF-8 in and out.
std::string JolietName(const std::string& name);
std::string Iso9660Name(const std::string& name, int level);

}  // namespace qrvl::discvalidator

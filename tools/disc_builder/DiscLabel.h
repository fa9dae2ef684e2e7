// The disc's volume label: the one thing on the disc that picks the
// starter's layout profile. Windows shows at most 16 characters of a Joliet
// label, and the starter compares labels in upper case, so a label is upper
// case, of A to Z, 0 to 9 and "_", and 16 characters at most.
#pragma once

#include <string>
#include <string_view>

#include "Findings.h"
#include "Outcome.h"
#include "menu/ProductConfig.h"

namespace qrvl::discbuilder {

inline constexpr size_t kLongestLabel = 16;

struct DiscLabel {
  std::string Label;        // as it goes on the disc
  bool UpperCased = false;  // the given label had lower-case letters
};

// The label that goes on the disc; fails with why the given one cannot be one.
tools::Outcome<DiscLabel> CheckDiscLabel(std::string_view given);

// The layout profile the starter applies to a disc with this label (it
// reads it from a CD-ROM drive).
const menu::LayoutProfile& ProfileOfLabel(const std::string& label);

// What the label means for the starter: a warning when it is not an accepted
// label or is one without a layout row of its own, each naming the profile
// row the disc gets.
void CheckLabelForStarter(const std::string& label, discvalidator::Findings& out);

}  // namespace qrvl::discbuilder

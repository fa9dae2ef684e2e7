/*
 * Checks a user-given volume label and works out what it means to the starter. CheckDiscLabel
 * refuses empty or over-long labels, upper-cases the rest, and only then tests each character, so
 * lower-case input passes and is flagged through UpperCased. ProfileOfLabel and
 * CheckLabelForStarter take the checked label, ask the startup rules whether it is accepted, and
 * ask the menu code which layout profile it selects. The findings name that profile's row and
 * title.
 */
#include "DiscLabel.h"

#include "Checks.h"
#include "menu/MenuGeometry.h"
#include "startup/StartupRules.h"
#include "text/AnsiText.h"
#include "text/Hex.h"

namespace qrvl::discbuilder {

namespace {

bool LabelCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

std::string Shown(char c) {
  // Control bytes and bytes from 0x7F up are shown in hex, so a finding never prints them raw.
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
    return "the byte 0x" + text::Hex(static_cast<unsigned char>(c), 2);
  return "\"" + std::string(1, c) + "\"";
}

std::string Row(const menu::LayoutProfile& profile) {
  return "layout profile row " + std::to_string(discvalidator::LayoutProfileRow(profile)) + ", title \"" +
         std::string(profile.Title) + "\"";
}

}  // namespace

tools::Outcome<DiscLabel> CheckDiscLabel(std::string_view given) {
  if (given.empty()) return tools::Fail("the label is empty");
  const std::string shown = "the label \"" + text::EscapeControlBytes(given) + "\"";
  if (given.size() > kLongestLabel) {
    return tools::Fail(shown + " has " + std::to_string(given.size()) + " characters: Windows shows at most " +
                       std::to_string(kLongestLabel));
  }
  DiscLabel label{text::UpperAscii(given), false};
  // Comparing after upper-casing tells whether any letter changed: "Disc_1" becomes "DISC_1" with
  // UpperCased true.
  label.UpperCased = label.Label != given;
  for (char c : label.Label) {
    if (!LabelCharacter(c))
      return tools::Fail(shown + " holds " + Shown(c) + ": a label is made of A to Z, 0 to 9 and \"_\"");
  }
  return label;
}

const menu::LayoutProfile& ProfileOfLabel(const std::string& label) {
  return menu::SelectLayoutProfile(startup::IsAcceptedCdLabel(label), label);
}

void CheckLabelForStarter(const std::string& label, discvalidator::Findings& out) {
  const menu::LayoutProfile& profile = ProfileOfLabel(label);
  if (!startup::IsAcceptedCdLabel(label)) {
    out.Warning("the label \"" + label +
                "\" is not an accepted label: the starter takes the disc for an unknown disc, " + Row(profile));
  } else if (discvalidator::LayoutProfileRow(profile) == 0) {
    out.Warning("the label \"" + label + "\" is accepted but has no layout row of its own: the disc gets the default " +
                Row(profile));
  } else {
    out.Info("the label \"" + label + "\" selects " + Row(profile));
  }
}

}  // namespace qrvl::discbuilder

// Which layout profile the starter applies: chosen by the volume label of a
// known product CD, the default one otherwise.
#include "Checks.h"
#include "startup/StartupRules.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

// Control bytes are escaped so that a label holding them prints readably.
std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

size_t RowNumber(const menu::LayoutProfile& profile) { return LayoutProfileRow(profile); }

std::string Describe(const menu::LayoutProfile& profile) {
  return "layout profile row " + std::to_string(RowNumber(profile)) + ", title " + Quoted(profile.Title);
}

// Done when the starter takes the disc for a known product CD; else why it does not.
tools::Outcome<> KnownProductCd(const VolumeInfo& v) {
  // The checks run in order: a known label first, then a CD-ROM drive, then an accepted label. The
  // first one that fails gives the reason, with the volume's own problem text added when it has
  // one.
  if (!v.Label) return tools::Fail("the volume label is not known" + (v.Problem.empty() ? "" : " (" + v.Problem + ")"));
  if (!v.OnCdRom) return tools::Fail("the folder is not on a CD-ROM drive");
  if (!startup::IsAcceptedCdLabel(*v.Label)) return tools::Fail("the label is not one of the accepted product labels");
  return tools::Done();
}

}  // namespace

// Finds the row by address, not by content, so only an element of the rows span itself matches.
// The number is 1-based, and 0 means the profile is none of the rows.
size_t LayoutProfileRow(const menu::LayoutProfile& profile) {
  const auto rows = menu::LayoutProfileRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (&rows[i] == &profile) return i + 1;
  return 0;
}

const menu::LayoutProfile& CheckLayoutProfile(const VolumeInfo& volume, bool& testOnly, Findings& out) {
  if (volume.Label) {
    out.Info("volume label " + Quoted(*volume.Label) + (volume.Source.empty() ? "" : " (" + volume.Source + ")"));
    const std::string trimmed = text::Trim(*volume.Label);
    // Warns only when trimming changes the label and the trimmed form is accepted.
    if (trimmed != *volume.Label && startup::IsAcceptedCdLabel(trimmed))
      out.Warning("the volume label has blanks around it: it matches no accepted label, though " + Quoted(trimmed) +
                  " would");
  }
  const tools::Outcome<> known = KnownProductCd(volume);
  // The profile depends only on whether the disc passed as a known product CD and on its label.
  const menu::LayoutProfile& profile = menu::SelectLayoutProfile(known.Ok(), volume.Label);
  if (!known) {
    out.Info(known.Message() + ": the starter takes the disc for an unknown disc and applies the default " +
             Describe(profile) + (volume.Label ? "" : " (give the disc's label with --label)"));
  } else if (RowNumber(profile) == 0) {
    out.Info("an accepted label without a layout of its own: the default " + Describe(profile));
  } else {
    out.Info("a known product CD: " + Describe(profile));
  }
  if (profile.TestOnly) {
    out.Info("this layout makes the course test-only: the start area opens the test part directly");
    // This is only ever set to true here: when the profile is not test-only, the caller's value
    // stands.
    testOnly = true;
  }
  return profile;
}

}  // namespace qrvl::discvalidator

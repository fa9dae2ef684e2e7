/*
 * Runs the content root's checks in a fixed order and collects their findings into one report. The
 * required files come first, and their result sets StarterRefuses. Then come the UI texts, the
 * layout profile chosen from the volume, the pictures, the menu layout, the lexicon and the web
 * player. The whole-disc variant adds the autorun and root-program checks after the caller's
 * earlier findings.
 */
#include "DiscValidator.h"

#include <iterator>

#include "DiscChecks.h"

namespace qrvl::discvalidator {

namespace {

std::optional<PictureSize> CheckPictureAt(DiscFiles& files, PictureDecoder* decoder, std::string_view path,
                                          Findings& out) {
  return CheckPicture(files, decoder, std::string(path), out);
}

// The sizes of the start, main and menu item pictures feed the menu layout check; the about
// picture is checked, but its size is not kept.
MenuPictureSizes CheckPictures(DiscFiles& files, PictureDecoder* decoder, Findings& out) {
  out.Info(decoder ? "pictures: " + decoder->Description()
                   : std::string("pictures: structural check of the JPEG files (markers, frame size, scan, end "
                                 "marker); no picture decoder here, so they were not decoded"));
  MenuPictureSizes sizes;
  sizes.MainStart = CheckPictureAt(files, decoder, startup::kMainStartPicture, out);
  sizes.Main = CheckPictureAt(files, decoder, startup::kMainPicture, out);
  for (size_t i = 0; i < std::size(kMenuItemPictures); ++i) {
    sizes.Over[i] = CheckPictureAt(files, decoder, kMenuItemPictures[i].OverPath, out);
    sizes.Pressed[i] = CheckPictureAt(files, decoder, kMenuItemPictures[i].PressedPath, out);
  }
  CheckPictureAt(files, decoder, startup::kAboutPicture, out);
  return sizes;
}

}  // namespace

DiscReport ValidateDisc(DiscFiles& files, PictureDecoder* decoder, const VolumeInfo& volume, const Progress& progress) {
  DiscReport report;
  Findings& out = report.Found;
  bool testOnly = false;
  report.StarterRefuses = !CheckRequiredFiles(files, testOnly, out);
  CheckUiTexts(files, out);
  const menu::LayoutProfile& profile = CheckLayoutProfile(volume, testOnly, out);
  // Pictures are checked before the menu layout, which needs their sizes and the profile chosen
  // above.
  const MenuPictureSizes sizes = CheckPictures(files, decoder, out);
  CheckMenuLayout(sizes, profile, testOnly, out);
  CheckLexicon(files, out, progress);
  CheckWebPlayer(files, out);
  return report;
}

DiscReport ValidateWholeDisc(DiscFiles& files, PictureDecoder* decoder, const VolumeInfo& volume, Findings before) {
  DiscReport report = ValidateDisc(files, decoder, volume);
  for (const Finding& f : report.Found.List()) before.Add(f.Level, f.Text);
  report.Found = std::move(before);
  CheckAutorun(files, report.Found);
  CheckDiscPrograms(files, report.Found);
  return report;
}

}  // namespace qrvl::discvalidator

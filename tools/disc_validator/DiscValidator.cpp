#include "DiscValidator.h"

#include <iterator>

namespace qrvl::discvalidator {

namespace {

MenuPictureSizes CheckPictures(DiscFiles& files, PictureDecoder* decoder, Findings& out) {
  out.Info(decoder ? "pictures: " + decoder->Description()
                   : std::string("pictures: structural check of the JPEG files (markers, frame size, scan, end "
                                 "marker); no picture decoder here, so they were not decoded"));
  MenuPictureSizes sizes;
  sizes.MainStart = CheckPicture(files, decoder, kMainStartPicture, out);
  sizes.Main = CheckPicture(files, decoder, kMainPicture, out);
  for (size_t i = 0; i < std::size(kMenuItemPictures); ++i) {
    sizes.Over[i] = CheckPicture(files, decoder, kMenuItemPictures[i].OverPath, out);
    sizes.Pressed[i] = CheckPicture(files, decoder, kMenuItemPictures[i].PressedPath, out);
  }
  CheckPicture(files, decoder, kAboutPicture, out);
  return sizes;
}

}  // namespace

DiscReport ValidateDisc(DiscFiles& files, PictureDecoder* decoder, const VolumeInfo& volume) {
  DiscReport report;
  Findings& out = report.Found;
  bool testOnly = false;
  report.StarterRefuses = !CheckRequiredFiles(files, testOnly, out);
  CheckUiTexts(files, out);
  const menu::LayoutProfile& profile = CheckLayoutProfile(volume, testOnly, out);
  const MenuPictureSizes sizes = CheckPictures(files, decoder, out);
  CheckMenuLayout(sizes, profile, testOnly, out);
  CheckLexicon(files, out);
  return report;
}

}  // namespace qrvl::discvalidator

/*
 * Validates a disc image in a fixed order. The image's bytes are opened and its records surveyed.
 * The labels and totals are then reported, and the survey's own findings copied in. Only when the
 * records are sound does it list the files through libarchive and run the whole-disc checks and
 * the needed-names check on them. A failure to open or survey the image fails the call; every
 * later problem becomes an error in the returned report instead.
 */
#include "DiscImage.h"

#include "ByteSize.h"
#include "ImageArchive.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

// Control bytes are escaped so that labels with odd bytes still print on one line.
std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

}  // namespace

// Always adds one Info. It warns when the Joliet id differs from the ISO 9660 one, and when the
// label Label() returns is empty.
void CheckImageLabels(const ImageSurvey& survey, Findings& out) {
  out.Info("ISO 9660 volume id " + Quoted(survey.PrimaryVolumeId) +
           (survey.JolietVolumeId ? ", Joliet volume id " + Quoted(*survey.JolietVolumeId) : ", no Joliet names"));
  if (survey.JolietVolumeId && *survey.JolietVolumeId != survey.PrimaryVolumeId) {
    out.Warning("the Joliet volume id " + Quoted(*survey.JolietVolumeId) + " differs from the ISO 9660 one " +
                Quoted(survey.PrimaryVolumeId) + ": Windows shows and the starter reads the Joliet one");
  }
  if (survey.Label().empty()) out.Warning("the image has no volume label: the starter takes it for an unknown disc");
}

tools::Outcome<DiscReport> ValidateDiscImage(const ImageSource& image) {
  const tools::Outcome<ImageBytes> bytes = ImageBytes::Open(image);
  if (!bytes) return bytes.Failure();
  Findings records;
  const tools::Outcome<ImageSurvey> surveyed = SurveyImage(*bytes, records);
  if (!surveyed) return surveyed.Failure();
  const ImageSurvey& survey = *surveyed;
  DiscReport report;
  CheckImageLabels(survey, report.Found);
  report.Found.Info("the image (" + tools::ByteSize(survey.ImageSize) + ") holds " + std::to_string(survey.Files) +
                    " files in " + std::to_string(survey.Folders) + " folders, " +
                    tools::ByteSize(survey.DeclaredBytes) + " in all");
  for (const Finding& f : records.List()) report.Found.Add(f.Level, f.Text);
  // Any error in the records keeps libarchive away from them: it resolves
  // names such as ".." its own way, and a fuzzed image with one made it take
  // a gigabyte and a minute.
  if (!survey.Sound || !records.Good()) {
    report.Found.Error("the image's files were not read or checked: its records cannot be trusted (see above)");
    return report;
  }
  // MostEntries bounds how many entries libarchive may give, based on the counts the survey found.
  ImageDiscFiles files(image, MostEntries(survey));
  if (const tools::Outcome<> listed = files.List(); !listed) {
    report.Found.Error("the image's files cannot be listed: " + listed.Message() + ": they were not checked");
    return report;
  }
  // A count mismatch is only a warning, and the files that were listed are still checked.
  if (files.Paths().size() != survey.Files) {
    report.Found.Warning("libarchive lists " + std::to_string(files.Paths().size()) + " files where the folders hold " +
                         std::to_string(survey.Files) + ": the others were not checked");
  }
  VolumeInfo volume;
  volume.Label = survey.Label();
  volume.OnCdRom = true;  // what the image is for
  volume.Source = survey.JolietVolumeId ? "the image's Joliet volume id" : "the image's ISO 9660 volume id";
  // The findings gathered so far are moved into ValidateWholeDisc, and its report replaces this
  // one, so nothing earlier is lost.
  report = ValidateWholeDisc(files, nullptr, volume, std::move(report.Found));
  CheckNeededNames(files.Paths(), survey.Tree, report.Found);
  return report;
}

}  // namespace qrvl::discvalidator

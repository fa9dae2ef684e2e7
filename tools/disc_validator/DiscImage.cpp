/*
 * Checks a disc image as a whole. Its bytes are opened, their records surveyed and the volume
 * labels compared. Only when the survey is sound and its own findings hold no error are the files
 * listed and run through the whole-disc checks and the check of the names the starter needs. A
 * non-empty returned string means the image could not be opened or surveyed at all; every other
 * problem becomes a finding in the report. The report keeps the image lines first, then the
 * content checks, then the names.
 */
#include "DiscImage.h"

#include "ImageArchive.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

}  // namespace

void CheckImageLabels(const ImageSurvey& survey, Findings& out) {
  out.Info("ISO 9660 volume id " + Quoted(survey.PrimaryVolumeId) +
           (survey.JolietVolumeId ? ", Joliet volume id " + Quoted(*survey.JolietVolumeId) : ", no Joliet names"));
  if (survey.JolietVolumeId && *survey.JolietVolumeId != survey.PrimaryVolumeId) {
    out.Warning("the Joliet volume id " + Quoted(*survey.JolietVolumeId) + " differs from the ISO 9660 one " +
                Quoted(survey.PrimaryVolumeId) + ": Windows shows and the starter reads the Joliet one");
  }
  if (survey.Label().empty()) out.Warning("the image has no volume label: the starter takes it for an unknown disc");
}

std::string ValidateDiscImage(const ImageSource& image, DiscReport& report) {
  // Cleared first so that an early return leaves no findings from an earlier call in the caller's
  // report.
  report = DiscReport();
  const ImageBytes bytes(image);
  if (!bytes.Opened()) return bytes.Why();
  ImageSurvey survey;
  Findings records;
  if (std::string why = SurveyImage(bytes, survey, records); !why.empty()) return why;
  CheckImageLabels(survey, report.Found);
  report.Found.Info("the image (" + ByteSize(survey.ImageSize) + ") holds " + std::to_string(survey.Files) +
                    " files in " + std::to_string(survey.Folders) + " folders, " + ByteSize(survey.DeclaredBytes) +
                    " in all");
  for (const Finding& f : records.List()) report.Found.Add(f.Level, f.Text);
  // Any error in the records keeps libarchive away from them: it resolves
  // names such as ".." its own way, and a fuzzed image with one made it take
  // a gigabyte and a minute.
  if (!survey.Sound || !records.Good()) {
    report.Found.Error("the image's files were not read or checked: its records cannot be trusted (see above)");
    return "";
  }
  ImageDiscFiles files(image, MostEntries(survey));
  if (const std::string why = files.List(); !why.empty()) {
    report.Found.Error("the image's files cannot be listed: " + why + ": they were not checked");
    return "";
  }
  // A count mismatch is only warned about: the listed files are still checked.
  if (files.Paths().size() != survey.Files) {
    report.Found.Warning("libarchive lists " + std::to_string(files.Paths().size()) + " files where the folders hold " +
                         std::to_string(survey.Files) + ": the others were not checked");
  }
  VolumeInfo volume;
  volume.Label = survey.Label();
  volume.OnCdRom = true;  // what the image is for
  volume.Source = survey.JolietVolumeId ? "the image's Joliet volume id" : "the image's ISO 9660 volume id";
  // The image's findings go in as the earlier findings, so they stay ahead of the content checks
  // in the rebuilt report.
  report = ValidateWholeDisc(files, nullptr, volume, std::move(report.Found));
  CheckNeededNames(files.Paths(), survey.Tree, report.Found);
  return "";
}

}  // namespace qrvl::discvalidator

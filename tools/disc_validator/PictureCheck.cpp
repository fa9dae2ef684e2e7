// One picture of the menu or the about window: can the starter show it, and
// how large is it.
#include <vector>

#include "Checks.h"
#include "JpegStructure.h"
#include "text/Hex.h"

namespace qrvl::discvalidator {

namespace {

std::string FrameName(uint8_t marker) { return "FF" + text::Hex(marker, 2); }

// With a decoder the decoder decides; the structure adds what it hides (a
// cut-off file that decodes with a grey part, a picture that is no JPEG).
std::optional<PictureSize> Decoded(PictureDecoder& decoder, const std::string& path, const JpegStructure& s,
                                   Findings& out) {
  const tools::Outcome<DecodedPicture> d = decoder.Decode(path);
  if (!d) {
    out.Error(path + " cannot be decoded: " + d.Message());
    return std::nullopt;
  }
  if (s.Format != PictureFormat::Jpeg) {
    out.Warning(path + " decodes, but " + s.Problem);
  } else if (!s.Sound) {
    out.Error(path + " decodes, but is damaged: " + s.Problem + "; part of the picture may be missing");
  }
  return PictureSize{d->Width, d->Height};
}

std::optional<PictureSize> Structural(const std::string& path, const JpegStructure& s, Findings& out) {
  if (!s.Sound) {
    out.Error(path + " is not a sound JPEG picture: " + s.Problem);
    return std::nullopt;
  }
  return PictureSize{s.Width, s.Height};
}

}  // namespace

std::string SizeText(PictureSize size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }

std::optional<PictureSize> CheckPicture(DiscFiles& files, PictureDecoder* decoder, const std::string& path,
                                        Findings& out) {
  std::vector<uint8_t> bytes;
  switch (files.Read(path, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: return std::nullopt;  // a required file: told already
    case ReadResult::Unreadable: out.Error(path + " cannot be read"); return std::nullopt;
  }
  const JpegStructure s = CheckJpegStructure(bytes);
  const std::optional<PictureSize> size = decoder ? Decoded(*decoder, path, s, out) : Structural(path, s, out);
  if (!size) return std::nullopt;
  if (s.Sound && !IsCommonJpegProcess(s.FrameMarker)) {
    out.Warning(path + " is a JPEG of a kind (frame " + FrameName(s.FrameMarker) +
                ": lossless, hierarchical or arithmetic-coded) that many decoders do not read");
  }
  if (size->Width > kLargestPictureSide || size->Height > kLargestPictureSide) {
    out.Error(path + " is " + SizeText(*size) + ": the starter loads no picture larger than " +
              std::to_string(kLargestPictureSide) + " pixels a side");
    return std::nullopt;
  }
  out.Info(path + ": " + SizeText(*size));
  return size;
}

}  // namespace qrvl::discvalidator

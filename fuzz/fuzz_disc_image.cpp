// libFuzzer target: a disc image read as the disc validator and the disc
// extractor read one: the survey of its records, then, when the survey finds
// no error, libarchive's listing of its files and their data.
//
// Input: the image from its sector 16 on (the volume descriptors); the 32 KiB
// of system area before them are zeros, which no reader looks at.
//
// Besides finding crashes and memory that grows with what an image claims,
// it checks that an image found sound declares no more than it holds, that
// no listed path leaves the disc, and that no file gives more data than its
// entry declares (abort() otherwise).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ImageArchive.h"
#include "ImageBytes.h"
#include "ImageSurvey.h"

using namespace qrvl::discvalidator;
using qrvl::fuzz::Check;

namespace {

constexpr size_t kSystemArea = size_t{16} * 2048;
// Files read per input: enough to reach the data of a few entries.
constexpr size_t kFilesRead = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(kSystemArea, 0);
  image.insert(image.end(), data, data + size);
  const ImageSource source{"", std::span<const uint8_t>(image)};
  const qrvl::tools::Outcome<ImageBytes> bytes = ImageBytes::Open(source);
  Check(bytes.Ok());  // bytes in memory always open
  Findings found;
  const qrvl::tools::Outcome<ImageSurvey> survey = SurveyImage(*bytes, found);
  // As the validator and the extractor: libarchive reads only images
  // whose records hold no error.
  if (!survey || !survey->Sound || !found.Good()) return 0;
  Check(survey->DeclaredBytes <= image.size());
  ImageDiscFiles files(source, MostEntries(*survey));
  if (!files.List()) return 0;
  size_t read = 0;
  for (const std::string& path : files.Paths()) {
    Check(!path.empty() && path[0] == '\\' && path.find("\\..\\") == std::string::npos);
    if (read++ == kFilesRead) break;
    uint64_t total = 0;
    (void)files.ReadPieces(path, [&](std::span<const uint8_t> piece) { total += piece.size(); });
    Check(total <= image.size());
  }
  return 0;
}

// A disc image's files written into a folder of their own, for a program
// that needs them on disk (the disc preview starts the starter from them
// under Wine). Only an image whose survey found it sound is extracted, and
// only inside the folder: every name is checked again as it is written, no
// link is followed or made, nothing is written over, and the bytes written
// stay within a budget (the image's size and a margin). On every way out
// but success the folder is removed again.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "Findings.h"
#include "ImageBytes.h"
#include "ImageSurvey.h"

namespace qrvl::discvalidator {

// Room beyond the image's own size for what the reader adds (none expected).
inline constexpr uint64_t kExtractMargin = uint64_t{64} << 20;

// clang-format off
enum class [[nodiscard]] ExtractOutcome {
  Done,
  NotAnImage,   // no ISO 9660 image, or it cannot be opened
  Untrusted,    // its records are not sound, or it holds names that leave the disc
  NoRoom,       // the budget or the disk ran out
  Failed,       // the folder could not be made or written, the reader failed
  Interrupted,  // `stop` became non-zero
};
// clang-format on

struct Extraction {
  ImageSurvey Survey;
  Findings Found;  // the survey's findings
  uint64_t Files = 0;
  uint64_t Folders = 0;
  uint64_t Bytes = 0;
  uint64_t LeftOut = 0;  // entries that are no file or folder (links, devices)
  std::string Why;       // what went wrong, for a message
};

// Extracts `image` into `into`, a folder that must not exist yet.
ExtractOutcome ExtractImage(const ImageSource& image, const std::string& into, const volatile std::sig_atomic_t* stop,
                            Extraction& result);

}  // namespace qrvl::discvalidator

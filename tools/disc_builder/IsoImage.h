// The ISO 9660 image with Joliet names, written by xorriso (run as a
// program, its mkisofs emulation): Joliet gives Windows the long mixed-case
// names the starter's paths use, the volume id is the label in both the
// ISO 9660 and the Joliet descriptor, and every time stamp is one given
// time, so the same inputs give the same bytes.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DiscLayout.h"
#include "Outcome.h"

namespace qrvl::discbuilder {

inline constexpr uint64_t kSectorBytes = 2048;
// An 80-minute CD-R ("700 MB") and a 74-minute one ("650 MB"), in sectors.
inline constexpr uint64_t kCd700Sectors = 360000;
inline constexpr uint64_t kCd650Sectors = 333000;

struct ImageSettings {
  std::string Label;
  int64_t Epoch = 0;  // seconds since 1970, UTC: every time stamp of the image
};

class IsoImage {
 public:
  // Writes the list of what goes where into `scratch` for xorriso.
  IsoImage(const DiscLayout& layout, ImageSettings settings, const std::filesystem::path& scratch);

  // The image's size in bytes, as xorriso foresees it (nothing is written).
  // Fails, saying why, when xorriso cannot tell.
  tools::Outcome<uint64_t> PredictSize() const;

  enum class WriteEnd { Written, Failed, Interrupted };
  struct WriteResult {
    WriteEnd Result = WriteEnd::Failed;
    std::string Why;
    uint64_t Bytes = 0;
  };
  // Writes the image through "<output>.part", synced and then renamed to
  // `output`; an existing `output` is replaced only when `overwrite`. On a
  // failure or when `stop` is set (by a signal) the temporary file goes and
  // an existing `output` stays as it was. `progress` gets the percentage
  // written as xorriso reports it.
  WriteResult Write(const std::filesystem::path& output, bool overwrite, const volatile std::sig_atomic_t* stop,
                    const std::function<void(double)>& progress) const;

  // "YYYYMMDDhhmmss00", the form xorriso takes for its time stamps.
  static std::string TimeString(int64_t epoch);

 private:
  std::vector<std::string> Arguments(const std::filesystem::path& output, bool sizeOnly) const;

  ImageSettings settings_;
  std::filesystem::path list_;
  tools::Outcome<> listWritten_;
};

}  // namespace qrvl::discbuilder

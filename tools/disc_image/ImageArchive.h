// A disc image's files read through libarchive, whose ISO 9660 reader knows
// Joliet and Rock Ridge and is fuzzed upstream. It reads the Joliet names
// when the image has them (Rock Ridge off), as Windows does. Files are read
// in place from the image, a fixed buffer at a time: nothing is written to
// disk. Call it only on an image whose survey found it sound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "DiscChecks.h"
#include "DiscFiles.h"
#include "ImageBytes.h"
#include "ImageSurvey.h"
#include "Outcome.h"

struct archive;
struct archive_entry;

namespace qrvl::discvalidator {

// What libarchive passes to us of one entry: its path from the root
// ("\UI\texts\UI.txt"; "\" the root), or "" when its name would leave the disc.
struct ImageEntry {
  std::string Path;
  uint64_t Size = 0;
  bool Folder = false;
  bool File = false;  // a regular file (not a link, device, ...)
};

// One pass over an image's entries in the order libarchive gives them, at
// most `mostEntries` of them: the files and folders the survey counted. A
// fuzzed image made libarchive give entries without end.
class ImageArchive {
 public:
  // Ready for one pass; fails with libarchive's own words.
  static tools::Outcome<ImageArchive> Open(const ImageSource& source, uint64_t mostEntries);
  ~ImageArchive();
  ImageArchive(ImageArchive&& other) noexcept;
  ImageArchive(const ImageArchive&) = delete;
  ImageArchive& operator=(const ImageArchive&) = delete;
  ImageArchive& operator=(ImageArchive&&) = delete;

  // The next entry; false at the end, or on a failure (Ended() tells which).
  [[nodiscard]] bool Next(ImageEntry& entry);
  // Done when the pass came to the end of the entries; else why it stopped,
  // in libarchive's own words.
  tools::Outcome<> Ended() const { return state_; }
  // The current entry's data, a piece at a time, never more than `most`
  // bytes in all. Fails when it cannot be read (libarchive's words), holds
  // more, or `piece` asks to stop.
  [[nodiscard]] tools::Outcome<> ReadData(uint64_t most, const std::function<bool(std::span<const uint8_t>)>& piece);

 private:
  ImageArchive(::archive* a, uint64_t mostEntries) : a_(a), left_(mostEntries) {}
  // libarchive's words for what failed last, or `otherwise` when it has none.
  std::string LastError(const char* otherwise) const;

  ::archive* a_;
  uint64_t left_;
  tools::Outcome<> state_;
};

// The path of a libarchive name ("UI/texts/UI.txt" -> "\UI\texts\UI.txt");
// "\" for the root (no part), "" when a part of it is "..".
std::string EntryPath(std::string_view name);

// The entries libarchive may give for an image: its files and folders as
// the survey counted them, the root, and a few to spare.
uint64_t MostEntries(const ImageSurvey& survey);

class ImageDiscFiles : public DiscFiles {
 public:
  // `mostEntries`: the files and folders the image's survey counted.
  ImageDiscFiles(ImageSource source, uint64_t mostEntries) : source_(std::move(source)), most_(mostEntries) {}

  // Lists the entries (one pass); fails with libarchive's reason.
  tools::Outcome<> List();
  const DiscPaths& Paths() const { return paths_; }
  uint64_t Passes() const { return passes_; }

  bool FileExists(const std::string& path) override;
  ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override;
  PathState Examine(const std::string& path) override;
  ReadResult ReadPieces(const std::string& path, const std::function<void(std::span<const uint8_t>)>& piece) override;

 private:
  const ImageEntry* Find(const std::string& path) const;
  ReadResult Pass(const std::string& path, uint64_t most, const std::function<void(std::span<const uint8_t>)>& piece);

  ImageSource source_;
  uint64_t most_;
  std::vector<ImageEntry> entries_;
  std::map<std::string, size_t> byKey_;  // upper-cased path: entry
  DiscPaths paths_;                      // the files, sorted
  std::map<std::string, std::vector<uint8_t>> cache_;
  uint64_t cached_ = 0;
  uint64_t passes_ = 0;
};

}  // namespace qrvl::discvalidator

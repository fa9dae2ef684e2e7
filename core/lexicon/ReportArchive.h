// The report archive: the password-protected zip in the player's temporary
// folder that holds the rehearsal list and the result files of a session.
//
// The player reads the archive while the starter changes it, and earlier
// results must survive a failure or a kill in the middle of a change. So a
// change never writes into the archive: the new archive is written beside it,
// flushed, and renamed over the old one only when complete. Until then the old
// file is untouched and valid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ZipEdit.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

namespace qrvl::lexicon {

inline constexpr std::string_view kReportPassword = "Tolvik_38";
inline constexpr std::string_view kRehearsalEntryName = "rehearsal.txt";
inline constexpr std::string_view kReportArchiveExtension = "QRVL_REP";
inline constexpr int kReportDeflateLevel = 6;
// The new archive is written under the archive's name with this appended.
inline constexpr std::string_view kReportNewSuffix = ".new";

// A file being written. Each step can fail; a writer dropped before Close
// closes its file without looking at the result.
class ReportFileWriter {
 public:
  virtual ~ReportFileWriter() = default;
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  virtual bool Flush() = 0;  // to the disk, so a rename never exposes a file still in the cache
  virtual bool Close() = 0;
};

// The file operations of the archive: Win32 in the starter; in memory, or
// failing at a chosen step, in tests.
class ReportFiles {
 public:
  virtual ~ReportFiles() = default;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool Read(const std::string& path, std::vector<uint8_t>& bytes) = 0;
  // A new empty file, replacing one of that name; null when it cannot be made.
  virtual std::unique_ptr<ReportFileWriter> Create(const std::string& path) = 0;
  // Moves `from` onto `to`, replacing it in one step.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Delete(const std::string& path) = 0;
};

// (clang-format misreads an attribute on an enum)
// clang-format off
enum class [[nodiscard]] ReportError {
  None,
  NoArchive,      // no archive name set
  ReadFailed,     // the archive file cannot be read
  BadArchive,     // what is there is not a readable zip archive
  EntryMissing,   // no entry of that name
  EntryDamaged,   // the entry does not decrypt or inflate to its CRC
  EditFailed,     // the edit cannot be built (a name with a folder part, too large)
  WriteFailed,    // the new archive could not be written completely
  ReplaceFailed,  // it could not take the old one's place
};
// clang-format on
const char* ReportErrorText(ReportError e);

// An entry as a listing shows it.
struct ReportEntryInfo {
  std::string Name;
  uint64_t Size = 0;  // decrypted and inflated
};

struct DosStamp {
  uint16_t Time = 0;
  uint16_t Date = 0x0021;  // 1 January 1980
};

// Writes a whole file under `path` by way of `path` + kReportNewSuffix, so
// that `path` holds either its old content or all of `bytes`. The partial
// file is removed when a step fails.
ReportError WriteFileReplacing(ReportFiles& files, const std::string& path, std::span<const uint8_t> bytes);

class ReportArchive {
 public:
  explicit ReportArchive(ReportFiles& files, zip::RandomSource random = zip::SystemRandomSource());

  void SetFileName(std::string name) { fileName_ = std::move(name); }
  const std::string& FileName() const { return fileName_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  // The modification time given to entries written from now on.
  void SetStamp(DosStamp stamp) { stamp_ = stamp; }

  // Reading the archive as it is on disk now.
  ReportError ReadDirectory(std::vector<std::string>& names, std::string& comment) const;
  // The same, for a change that depends on what is there: the bytes read are
  // kept for the Commit that follows (DiscardChanges drops them), so a large
  // archive is read once.
  ReportError BeginChange(std::vector<std::string>& names, std::string& comment);
  ReportError Extract(std::string_view name, std::vector<uint8_t>& data) const;
  // The entries with their sizes, in archive order.
  ReportError ListEntries(std::vector<ReportEntryInfo>& entries) const;
  // An entry decrypted and inflated through `sink`, piece by piece through one
  // fixed buffer: the data is whole and checked only when the result is None
  // (EntryDamaged otherwise, also when the sink stops it).
  ReportError ExtractTo(std::string_view name, const zip::ByteSink& sink) const;

  // Changes, collected and then written in one step by Commit: all of them
  // reach the disk, or none does. Put replaces an entry of the same name.
  void Put(std::string name, std::span<const uint8_t> data);
  void Remove(std::string name);
  void SetComment(std::string comment);
  // Writes the changed archive in place of the old one (a missing file counts
  // as an empty archive). A comment equal to the one there is no change; with
  // no change nothing is written. The collected changes are dropped in every
  // case.
  ReportError Commit();
  void DiscardChanges();

 private:
  ReportError ReadBytes(std::vector<uint8_t>& bytes) const;
  static ReportError ListEntries(std::span<const uint8_t> bytes, std::vector<std::string>& names, std::string& comment);

  ReportFiles& files_;
  zip::RandomSource random_;
  std::string fileName_;
  std::string password_;
  DosStamp stamp_;
  zip::ZipEdit edit_;
  bool entriesChanged_ = false;
  std::optional<std::string> comment_;
  std::optional<std::vector<uint8_t>> begun_;  // read by BeginChange, for the next Commit
};

}  // namespace qrvl::lexicon

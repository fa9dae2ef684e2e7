/*
 * Reads the report archive from ReportFiles as a whole byte image and answers directory,
 * extraction and entry-list questions from it, reading the file anew on each call. Put, Remove and
 * SetComment gather changes in a pending zip::ZipEdit. Only Commit writes them, applying them to
 * the old image and replacing the file through WriteFileReplacing; DiscardChanges drops them.
 * BeginChange may first take a snapshot, which Commit then builds on instead of reading the file
 * again. Entries are deflated, encrypted with the archive's password and stamped with its time.
 */
#include "ReportArchive.h"

#include <utility>

namespace qrvl::lexicon {

// A value outside the enumerators falls through to the final text.
const char* ReportErrorText(ReportError e) {
  switch (e) {
    case ReportError::None: return "no error";
    case ReportError::NoArchive: return "there is no report archive";
    case ReportError::ReadFailed: return "the report archive cannot be read";
    case ReportError::BadArchive: return "the report archive is damaged";
    case ReportError::EntryMissing: return "the report archive has no such entry";
    case ReportError::EntryDamaged: return "an entry of the report archive is damaged";
    case ReportError::EditFailed: return "the report archive cannot take this change";
    case ReportError::WriteFailed: return "the report archive cannot be written";
    case ReportError::ReplaceFailed: return "the new report archive cannot replace the old one";
  }
  return "unknown error";
}

ReportError WriteFileReplacing(ReportFiles& files, const std::string& path, std::span<const uint8_t> bytes) {
  // The new content goes to a sibling file and replaces the target only by a rename, so a failed
  // write leaves the old archive as it was.
  const std::string fresh = path + std::string(kReportNewSuffix);
  {
    std::unique_ptr<ReportFileWriter> writer = files.Create(fresh);
    if (!writer) return ReportError::WriteFailed;
    const bool written = writer->Write(bytes) && writer->Flush();
    // Close also when writing failed: the partial file must be deletable.
    if (!writer->Close() || !written) {
      files.Delete(fresh);
      return ReportError::WriteFailed;
    }
  }
  // When the rename fails, the fresh file is deleted and the error is reported as ReplaceFailed
  // rather than WriteFailed.
  if (!files.Rename(fresh, path)) {
    files.Delete(fresh);
    return ReportError::ReplaceFailed;
  }
  return ReportError::None;
}

ReportArchive::ReportArchive(ReportFiles& files, zip::RandomSource random)
    : files_(files), random_(random ? std::move(random) : zip::SystemRandomSource()) {}

ReportError ReportArchive::ReadBytes(std::vector<uint8_t>& bytes) const {
  // No file name means no archive has been set; this is reported as NoArchive, distinct from a
  // read failure.
  if (fileName_.empty()) return ReportError::NoArchive;
  return files_.Read(fileName_, bytes) ? ReportError::None : ReportError::ReadFailed;
}

ReportError ReportArchive::ListEntries(std::span<const uint8_t> bytes, std::vector<std::string>& names,
                                       std::string& comment) {
  zip::ZipReader reader;
  if (reader.Open(bytes) != zip::ZipError::None) return ReportError::BadArchive;
  for (const zip::ZipEntry& entry : reader.Entries()) names.push_back(entry.Name);
  comment = reader.Comment();
  return ReportError::None;
}

ReportError ReportArchive::ReadDirectory(std::vector<std::string>& names, std::string& comment) const {
  names.clear();
  comment.clear();
  std::vector<uint8_t> bytes;
  if (const ReportError e = ReadBytes(bytes); e != ReportError::None) return e;
  return ListEntries(bytes, names, comment);
}

ReportError ReportArchive::BeginChange(std::vector<std::string>& names, std::string& comment) {
  names.clear();
  comment.clear();
  // Any earlier snapshot is dropped first, so after a failed BeginChange, Commit reads the file
  // itself.
  begun_.reset();
  std::vector<uint8_t> bytes;
  if (const ReportError e = ReadBytes(bytes); e != ReportError::None) return e;
  if (const ReportError e = ListEntries(bytes, names, comment); e != ReportError::None) return e;
  // The bytes kept are the same image the names and comment came from, so Commit edits what the
  // caller saw even if the file changes in between.
  begun_ = std::move(bytes);
  return ReportError::None;
}

ReportError ReportArchive::Extract(std::string_view name, std::vector<uint8_t>& data) const {
  data.clear();
  std::vector<uint8_t> bytes;
  if (const ReportError e = ReadBytes(bytes); e != ReportError::None) return e;
  zip::ZipReader reader;
  if (reader.Open(bytes) != zip::ZipError::None) return ReportError::BadArchive;
  const int index = reader.Find(name);
  if (index < 0) return ReportError::EntryMissing;
  // The reader checks the CRC after decrypting: a wrong password that passes
  // the one-byte check still fails here.
  if (reader.Extract(static_cast<size_t>(index), data, password_) != zip::ZipError::None)
    return ReportError::EntryDamaged;
  return ReportError::None;
}

ReportError ReportArchive::ListEntries(std::vector<ReportEntryInfo>& entries) const {
  entries.clear();
  std::vector<uint8_t> bytes;
  if (const ReportError e = ReadBytes(bytes); e != ReportError::None) return e;
  zip::ZipReader reader;
  if (reader.Open(bytes) != zip::ZipError::None) return ReportError::BadArchive;
  for (const zip::ZipEntry& entry : reader.Entries()) entries.push_back({entry.Name, entry.UncompressedSize});
  return ReportError::None;
}

ReportError ReportArchive::ExtractTo(std::string_view name, const zip::ByteSink& sink) const {
  std::vector<uint8_t> bytes;
  if (const ReportError e = ReadBytes(bytes); e != ReportError::None) return e;
  zip::ZipReader reader;
  if (reader.Open(bytes) != zip::ZipError::None) return ReportError::BadArchive;
  const int index = reader.Find(name);
  if (index < 0) return ReportError::EntryMissing;
  if (reader.ExtractTo(static_cast<size_t>(index), sink, password_) != zip::ZipError::None)
    return ReportError::EntryDamaged;
  return ReportError::None;
}

// Each entry takes the password and time stamp as they stand when Put is called, not when Commit
// runs.
void ReportArchive::Put(std::string name, std::span<const uint8_t> data) {
  zip::EntryOptions options;
  options.Deflate = true;
  options.Level = kReportDeflateLevel;
  options.Password = password_;
  options.DosTime = stamp_.Time;
  options.DosDate = stamp_.Date;
  edit_.Put(std::move(name), std::vector<uint8_t>(data.begin(), data.end()), std::move(options));
  entriesChanged_ = true;
}

void ReportArchive::Remove(std::string name) {
  edit_.Remove(std::move(name));
  entriesChanged_ = true;
}

void ReportArchive::SetComment(std::string comment) { comment_ = std::move(comment); }

void ReportArchive::DiscardChanges() {
  edit_ = zip::ZipEdit();
  entriesChanged_ = false;
  comment_.reset();
  begun_.reset();
}

ReportError ReportArchive::Commit() {
  // All pending state is taken out first, so every return below leaves nothing pending, including
  // a failure; a failed commit loses its changes.
  zip::ZipEdit edit = std::exchange(edit_, zip::ZipEdit());
  const bool entriesChanged = std::exchange(entriesChanged_, false);
  const std::optional<std::string> comment = std::exchange(comment_, std::nullopt);
  std::optional<std::vector<uint8_t>> begun = std::exchange(begun_, std::nullopt);
  if (fileName_.empty()) return ReportError::NoArchive;

  std::vector<uint8_t> old;
  // With a snapshot from BeginChange the file is not read again. Without one, a missing file gives
  // an empty image, and the change is applied to that empty image.
  if (begun)
    old = std::move(*begun);
  else if (files_.Exists(fileName_) && !files_.Read(fileName_, old))
    return ReportError::ReadFailed;
  bool commentChanged = false;
  // The comment is written only when it differs from the old one, so setting the same comment
  // alone commits nothing.
  if (comment) {
    std::string oldComment;
    if (!old.empty()) {
      zip::ZipReader reader;
      if (reader.Open(old) != zip::ZipError::None) return ReportError::BadArchive;
      oldComment = reader.Comment();
    }
    commentChanged = *comment != oldComment;
    if (commentChanged) edit.SetComment(*comment);
  }
  // When no entry changed and the comment stayed the same, there is nothing to write and the file
  // is left as it is.
  if (!entriesChanged && !commentChanged) return ReportError::None;

  std::vector<uint8_t> fresh;
  switch (edit.Apply(old, fresh, random_)) {
    case zip::ZipError::None: break;
    case zip::ZipError::BadFormat:
    case zip::ZipError::Unsupported:
      // Either the old archive or the change; tell them apart by the old one.
      if (!old.empty()) {
        zip::ZipReader reader;
        if (reader.Open(old) != zip::ZipError::None) return ReportError::BadArchive;
      }
      return ReportError::EditFailed;
    // Any other error from Apply is counted as a damaged archive.
    default: return ReportError::BadArchive;
  }
  return WriteFileReplacing(files_, fileName_, fresh);
}

}  // namespace qrvl::lexicon

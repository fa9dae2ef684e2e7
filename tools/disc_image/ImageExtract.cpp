/*
 * Writes the files of a sound disc image into a new folder, working through descriptors opened
 * relative to that folder rather than through full paths. ExtractImage opens the bytes, surveys
 * them, refuses an unsound survey, makes the folder and hands its descriptor to ExtractInto.
 * ExtractInto drives one ImageArchive pass and gives each entry to a Writer. The Writer checks
 * each name part again, makes and opens folders one level at a time, creates each file exclusively
 * and streams its data under a byte budget, keeping counts and the reason for a failure in the
 * shared Extraction. Any outcome but Done removes the new folder.
 */
#include "ImageExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ByteSize.h"
#include "ImageArchive.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace {

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  // Swapping hands the old descriptor to the moved-from object, which closes it when it goes;
  // OpenFolders relies on this to close each parent folder once the next one is open.
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes it now; false when closing reports a failed write.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    // The member is cleared first so the destructor never closes it a second time; a descriptor
    // that was already invalid counts as closed.
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Splits a path that begins with "\": "\UI\texts\UI.txt" gives "UI", "texts", "UI.txt". Starting
// at 1 skips the leading separator; a doubled or trailing separator yields an empty part, as "\a\"
// gives "a" and "", which SafePart rejects.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A part that stays inside its folder: not empty, ".", "..", and no separator
// or NUL (EntryPath split on '/' already; this holds whatever it let through).
bool SafePart(const std::string& part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Errors that mean the disk or a quota ran out, or that the file grew too large; these are
// reported as NoRoom rather than Failed.
bool IsFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

class Writer {
 public:
  Writer(int root, uint64_t budget, const volatile std::sig_atomic_t* stop, Extraction& result)
      : root_(root), budget_(budget), stop_(stop), result_(result) {}

  // stop may be null, and then the pass is never interrupted.
  bool Stopped() const { return stop_ != nullptr && *stop_ != 0; }

  ExtractOutcome Entry(ImageArchive& archive, const ImageEntry& entry) {
    // Links, devices and other kinds are counted in LeftOut and skipped without failing the pass.
    if (!entry.File && !entry.Folder) {
      ++result_.LeftOut;
      return ExtractOutcome::Done;
    }
    const std::vector<std::string> parts = Parts(entry.Path);
    for (const std::string& p : parts) {
      if (!SafePart(p)) return Fail(ExtractOutcome::Untrusted, "the name " + Shown(entry.Path) + " leaves its folder");
    }
    Fd folder;
    // A folder entry opens all of its parts, while a file's last part is its own name, so it opens
    // one fewer; a file in the root such as "\A.TXT" opens no folder and is written into root_.
    const size_t folders = entry.Folder ? parts.size() : parts.size() - 1;
    if (const ExtractOutcome o = OpenFolders(parts, folders, folder); o != ExtractOutcome::Done) return o;
    if (entry.Folder) return ExtractOutcome::Done;
    return WriteFile(archive, entry, folder.Get() >= 0 ? folder.Get() : root_, parts.back());
  }

 private:
  static std::string Shown(const std::string& path) { return "\"" + text::EscapeControlBytes(path) + "\""; }

  ExtractOutcome Fail(ExtractOutcome o, std::string why) {
    result_.Why = std::move(why);
    return o;
  }

  ExtractOutcome SystemFail(const std::string& what) {
    const int error = errno;
    if (IsFull(error))
      return Fail(ExtractOutcome::NoRoom, "the disk is full after " + tools::ByteSize(result_.Bytes) + " (" + what +
                                              ": " + std::strerror(error) + ")");
    return Fail(ExtractOutcome::Failed, what + ": " + std::strerror(error));
  }

  // Makes and opens the first `count` parts as folders, each inside the
  // last; `folder` is left open on the last (or invalid for the root).
  ExtractOutcome OpenFolders(const std::vector<std::string>& parts, size_t count, Fd& folder) {
    std::string walked;
    for (size_t i = 0; i < count; ++i) {
      // Each part is made and opened relative to the descriptor of the folder above it, never by a
      // full path, so a name is resolved one level at a time.
      const int at = folder.Valid() ? folder.Get() : root_;
      walked += "\\" + parts[i];
      // EEXIST is accepted because an earlier entry may have made the folder; if something other
      // than a folder sits there, the openat below fails instead.
      if (::mkdirat(at, parts[i].c_str(), 0755) == 0) {
        ++result_.Folders;
      } else if (errno != EEXIST) {
        return SystemFail("cannot make the folder " + Shown(walked));
      }
      // O_NOFOLLOW: a link planted where a folder should be is not entered.
      Fd next(::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.Valid()) return SystemFail("cannot open the folder " + Shown(walked));
      folder = std::move(next);
    }
    return ExtractOutcome::Done;
  }

  ExtractOutcome WriteFile(ImageArchive& archive, const ImageEntry& entry, int folder, const std::string& name) {
    // result_.Bytes never exceeds budget_, because every piece is checked before it is added, so
    // this subtraction does not wrap; checking the declared size first refuses a file that is too
    // large before anything of it is made.
    if (entry.Size > budget_ - result_.Bytes) {
      return Fail(ExtractOutcome::NoRoom, "the files would take more than the budget of " + tools::ByteSize(budget_) +
                                              " (the image's size and a margin) at " + Shown(entry.Path) + " (" +
                                              tools::ByteSize(entry.Size) + "): nothing more is written");
    }
    // O_EXCL: a file of the same name (twice on the image) is not written over.
    Fd out(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.Valid()) {
      if (errno == EEXIST) return Fail(ExtractOutcome::Untrusted, "the image holds " + Shown(entry.Path) + " twice");
      return SystemFail("cannot make " + Shown(entry.Path));
    }
    ExtractOutcome outcome = ExtractOutcome::Done;
    // entry.Size caps the bytes ReadData may hand over, so an entry that yields more than it
    // declared fails instead of running on; the callback returns false to stop the read early.
    const tools::Outcome<> read = archive.ReadData(entry.Size, [&](std::span<const uint8_t> piece) {
      if (Stopped()) {
        outcome = ExtractOutcome::Interrupted;
        return false;
      }
      if (piece.size() > budget_ - result_.Bytes) {
        outcome = Fail(ExtractOutcome::NoRoom, "the files take more than the budget of " + tools::ByteSize(budget_));
        return false;
      }
      if (!WriteAll(out.Get(), piece)) {
        outcome = SystemFail("cannot write " + Shown(entry.Path));
        return false;
      }
      result_.Bytes += piece.size();
      return true;
    });
    // When the callback chose to stop, its outcome takes precedence over the read failure that
    // stopping provokes, so the recorded reason is the callback's own.
    if (outcome != ExtractOutcome::Done) return outcome;
    if (!read) return Fail(ExtractOutcome::Failed, "cannot read " + Shown(entry.Path) + ": " + read.Message());
    // close can report a deferred write error, so the file is counted only after it succeeds.
    if (!out.Close()) return SystemFail("cannot write " + Shown(entry.Path));
    ++result_.Files;
    return ExtractOutcome::Done;
  }

  static bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that moves no bytes leaves errno unset; setting ENOSPC makes SystemFail report
        // it as a full disk.
        if (n == 0) errno = ENOSPC;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }

  const int root_;
  const uint64_t budget_;
  const volatile std::sig_atomic_t* stop_;
  Extraction& result_;
};

ExtractOutcome ExtractInto(const ImageSource& image, int root, const volatile std::sig_atomic_t* stop,
                           Extraction& result) {
  // The budget is the image's size plus kExtractMargin; the survey has already refused images
  // whose files declare more than the image holds.
  Writer writer(root, result.Survey.ImageSize + kExtractMargin, stop, result);
  // MostEntries caps the pass at what the survey counted, so a reader that yields entries without
  // end is cut off.
  tools::Outcome<ImageArchive> archive = ImageArchive::Open(image, MostEntries(result.Survey));
  if (!archive) {
    result.Why = "libarchive cannot open it: " + archive.Message();
    return ExtractOutcome::Failed;
  }
  ImageEntry entry;
  while (archive->Next(entry)) {
    // The stop flag is checked between entries as well, because the callback checks it only while
    // data flows; this lets an image of many empty files be interrupted too.
    if (writer.Stopped()) return ExtractOutcome::Interrupted;
    if (entry.Path.empty()) {
      result.Why = "libarchive gives a name that leaves the disc";
      return ExtractOutcome::Untrusted;
    }
    // The root entry needs no folder of its own, since root_ is that folder.
    if (entry.Path == "\\") continue;
    if (const ExtractOutcome o = writer.Entry(*archive, entry); o != ExtractOutcome::Done) return o;
  }
  // Next returns false both at the end and on a failure; Ended tells the two apart.
  if (const tools::Outcome<> end = archive->Ended(); !end) {
    result.Why = "libarchive cannot read it: " + end.Message();
    return ExtractOutcome::Failed;
  }
  return ExtractOutcome::Done;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  // The error-code form keeps a failed removal from throwing, and that failure is ignored.
  std::filesystem::remove_all(folder, ec);  // removes links, never follows them
}

}  // namespace

ExtractOutcome ExtractImage(const ImageSource& image, const std::string& into, const volatile std::sig_atomic_t* stop,
                            Extraction& result) {
  // The result is reset first, so counts and reasons from an earlier call never carry into this
  // one.
  result = Extraction();
  const tools::Outcome<ImageBytes> bytes = ImageBytes::Open(image);
  if (!bytes) {
    result.Why = bytes.Message();
    return ExtractOutcome::NotAnImage;
  }
  tools::Outcome<ImageSurvey> survey = SurveyImage(*bytes, result.Found);
  if (!survey) {
    result.Why = survey.Message();
    return ExtractOutcome::NotAnImage;
  }
  result.Survey = std::move(survey).Value();
  if (!result.Survey.Sound || !result.Found.Good()) {
    result.Why = "its records cannot be trusted (see the errors above): nothing was extracted";
    return ExtractOutcome::Untrusted;
  }
  // Mode 0700 keeps the new folder private to its user while it fills; refusing an existing folder
  // also means nothing already there is mixed in or later removed.
  if (::mkdir(into.c_str(), 0700) != 0) {
    // An existing folder is never written into: it is not ours to remove.
    const int error = errno;
    result.Why = error == EEXIST ? into + " exists already: the files go into a new folder"
                                 : "cannot make the folder " + into + ": " + std::strerror(error);
    return IsFull(error) ? ExtractOutcome::NoRoom : ExtractOutcome::Failed;
  }
  // O_NOFOLLOW refuses the folder if a link was put in its place between mkdir and open.
  Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  ExtractOutcome o = ExtractOutcome::Failed;
  if (!root.Valid()) {
    result.Why = "cannot open the folder " + into + ": " + std::strerror(errno);
  } else {
    o = ExtractInto(image, root.Get(), stop, result);
  }
  // The root descriptor is closed before RemoveFolder walks the folder by its path.
  root.Close();
  // Only a folder made by this call reaches this point; the earlier returns made none, so nothing
  // else is removed.
  if (o != ExtractOutcome::Done) RemoveFolder(into);
  return o;
}

}  // namespace qrvl::discvalidator

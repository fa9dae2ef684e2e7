/*
 * Turns a DiscLayout into an ISO image by running xorriso. The constructor writes one pathspec
 * line per entry into the scratch folder and keeps in listWritten_ whether that worked;
 * PredictSize and Write both refuse to run xorriso when it did not. Arguments builds one command
 * line for both, which differ only in -print-size and the output path. Both runs pin
 * SOURCE_DATE_EPOCH and TZ, so time stamps do not depend on the host. Write feeds xorriso's error
 * stream through ProgressLines to report the percentage done.
 */
#include "IsoImage.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "HostProgram.h"

namespace qrvl::discbuilder {

namespace fs = std::filesystem;
using tools::ProgramOptions;
using tools::ProgramRun;
using tools::RunProgram;

namespace {

// xorriso's pathspecs: "=" parts the name on the disc from the file, and a
// backslash takes the next character as it is.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    // "a=b" becomes "a\=b", so xorriso does not split the name at its "=".
    if (c == '=' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string OnDisc(const DiscEntry& e) {
  std::string path = e.DiscPath;
  for (char& c : path)
    if (c == '\\') c = '/';
  // Disc paths use backslashes and xorriso uses slashes, so "\UI\texts" becomes "/UI/texts". An
  // empty folder entry gets a trailing slash on its disc name.
  return Escaped(path) + (e.EmptyFolder ? "/" : "");
}

bool Sync(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  // The close result is checked as well as the fsync, and both must succeed.
  return ::close(fd) == 0 && ok;
}

// Renames without replacing what is there (Linux's renameat2).
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The percentage in xorriso's "xorriso : UPDATE :  45.31% done" lines.
class ProgressLines {
 public:
  explicit ProgressLines(const std::function<void(double)>& report) : report_(report) {}
  void operator()(std::string_view chunk) {
    // A chunk may end mid-line, so text after the last line break waits in pending_ for the next
    // chunk.
    pending_.append(chunk);
    size_t end;
    while ((end = pending_.find_first_of("\r\n")) != std::string::npos) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      const size_t done = line.find("% done");
      if (done == std::string::npos || !report_) continue;
      // The number runs from the space before it up to "% done": in "UPDATE :  45.31% done" that
      // text is "45.31", reported as 45.31.
      size_t start = line.find_last_of(' ', done);
      start = start == std::string::npos ? 0 : start + 1;
      report_(std::strtod(line.substr(start, done - start).c_str(), nullptr));
    }
  }

 private:
  // Held by reference, so the function given to the constructor must outlive this object.
  const std::function<void(double)>& report_;
  std::string pending_;
};

}  // namespace

IsoImage::IsoImage(const DiscLayout& layout, ImageSettings settings, const fs::path& scratch)
    : settings_(std::move(settings)), list_(scratch / "pathspecs.txt") {
  std::ofstream out(list_, std::ios::binary);
  for (const DiscEntry& e : layout.Entries()) out << OnDisc(e) << '=' << Escaped(e.Source.string()) << '\n';
  // A failed write is kept rather than thrown, and PredictSize or Write reports it.
  if (!out.flush()) listWritten_ = tools::Fail("cannot write the list of files for xorriso in " + scratch.string());
}

std::string IsoImage::TimeString(int64_t epoch) {
  const std::time_t t = static_cast<std::time_t>(epoch);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  // The two trailing zeros are hundredths of a second: epoch 0 gives "1970010100000000".
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S00", &utc);
  return text;
}

std::vector<std::string> IsoImage::Arguments(const fs::path& output, bool sizeOnly) const {
  const std::string time = TimeString(settings_.Epoch);
  std::vector<std::string> args = {
      // No start-up files: they could change what is written.
      "xorriso", "-no_rc", "-as", "mkisofs", "-o", output.string(),
  };
  if (sizeOnly) args.push_back("-print-size");
  const std::vector<std::string> rest = {
      // Windows reads the Joliet names; Rock Ridge would record the builder's
      // user and file modes, which the disc has no use for.
      "--norock",
      "-J",
      "-iso-level",
      "2",
      "-input-charset",
      "UTF-8",
      "-V",
      settings_.Label,
      "--set_all_file_dates",
      time,
      "--modification-date=" + time,
      "-graft-points",
      "-path-list",
      list_.string(),
  };
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

tools::Outcome<uint64_t> IsoImage::PredictSize() const {
  if (!listWritten_) return listWritten_.Failure();
  ProgramOptions options;
  options.Environment = {{"SOURCE_DATE_EPOCH", std::to_string(settings_.Epoch)}, {"TZ", "UTC"}};
  const tools::Outcome<ProgramRun> run = RunProgram(Arguments(list_.parent_path() / "size-only.iso", true), options);
  if (!run) return tools::Fail("xorriso: " + run.Message());
  char* end = nullptr;
  // With -print-size, xorriso prints the sector count on standard output; end equal to the start
  // means no digits were found.
  const unsigned long long sectors = std::strtoull(run->Out.c_str(), &end, 10);
  if (!run->Succeeded() || end == run->Out.c_str()) return tools::Fail("xorriso: " + run->Ending());
  // Sectors times 2048: 1000 sectors predict 2048000 bytes.
  return static_cast<uint64_t>(sectors) * kSectorBytes;
}

IsoImage::WriteResult IsoImage::Write(const fs::path& output, bool overwrite, const volatile std::sig_atomic_t* stop,
                                      const std::function<void(double)>& progress) const {
  WriteResult result;
  if (!listWritten_) {
    result.Why = listWritten_.Message();
    return result;
  }
  const fs::path part = output.string() + ".part";
  std::error_code ec;
  // Clearing the old part file first means xorriso never starts on leftovers.
  fs::remove(part, ec);  // left by a build that was killed
  ProgramOptions options;
  options.Environment = {{"SOURCE_DATE_EPOCH", std::to_string(settings_.Epoch)}, {"TZ", "UTC"}};
  ProgressLines lines(progress);
  options.OnErrorOutput = [&lines](std::string_view chunk) { lines(chunk); };
  options.Stop = stop;
  const tools::Outcome<ProgramRun> run = RunProgram(Arguments(part, false), options);
  const auto giveUp = [&](WriteEnd end, std::string why) {
    fs::remove(part, ec);
    result.Result = end;
    result.Why = std::move(why);
    return result;
  };
  // A stop seen during or after the run wins over every other outcome, so a killed xorriso is
  // reported as interrupted rather than failed.
  if ((run && run->Stopped) || (stop != nullptr && *stop != 0)) return giveUp(WriteEnd::Interrupted, "interrupted");
  if (!run) return giveUp(WriteEnd::Failed, "xorriso: " + run.Message());
  if (!run->Succeeded()) return giveUp(WriteEnd::Failed, "xorriso: " + run->Ending());
  // The data is synced before the rename, so the final name is never given to bytes that are not
  // yet on storage.
  if (!Sync(part, O_RDONLY))
    return giveUp(WriteEnd::Failed, "cannot sync " + part.string() + ": " + std::strerror(errno));
  result.Bytes = fs::file_size(part, ec);
  // The stop flag is checked again here, the last point before `output` is touched.
  if (stop != nullptr && *stop != 0) return giveUp(WriteEnd::Interrupted, "interrupted");
  // Without overwrite, RenameNoReplace refuses to replace a file that appeared after main's
  // checks, and errno EEXIST tells that case apart.
  const bool renamed = overwrite ? ::rename(part.c_str(), output.c_str()) == 0 : RenameNoReplace(part, output);
  if (!renamed) {
    const std::string why = errno == EEXIST ? output.string() + " appeared meanwhile; it stays as it is"
                                            : "cannot rename " + part.string() + ": " + std::strerror(errno);
    return giveUp(WriteEnd::Failed, why);
  }
  // The rename itself is made durable with the folder.
  Sync(output.parent_path().empty() ? fs::path(".") : output.parent_path(), O_RDONLY | O_DIRECTORY);
  result.Result = WriteEnd::Written;
  return result;
}

}  // namespace qrvl::discbuilder

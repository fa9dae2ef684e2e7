#include "DiscImage.h"

#include <algorithm>
#include <system_error>

#include "FolderDiscFiles.h"
#include "HostProgram.h"
#include "text/AnsiText.h"

namespace qrvl::discvalidator {

namespace fs = std::filesystem;

namespace {

std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

// The value of the first line "<key><value>" of a program's output.
std::optional<std::string> LineValue(const std::string& output, std::string_view key) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string_view line = std::string_view(output).substr(start, end - start);
    if (line.substr(0, key.size()) == key) return text::TrimRight(line.substr(key.size()));
    start = end + 1;
  }
  return std::nullopt;
}

// blkid's export format writes unusual characters with a backslash before them.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) out.push_back(s[i] == '\\' && i + 1 < s.size() ? s[++i] : s[i]);
  return out;
}

std::string ReadDescriptors(const std::string& image, DiscImageInfo& info) {
  const ProgramRun iso = RunProgram({"isoinfo", "-d", "-i", image});
  if (!iso.Started) return "isoinfo: " + iso.Failure();
  // isoinfo fails on a short file and says nothing of a longer one.
  if (!iso.Succeeded() || iso.Out.find("CD-ROM is in ISO 9660 format") == std::string::npos)
    return "it is not an ISO 9660 image";
  info.PrimaryVolumeId = LineValue(iso.Out, "Volume id: ").value_or("");
  info.Tree = iso.Out.find("Joliet with UCS level") != std::string::npos ? NameTree::Joliet : NameTree::Iso9660;
  if (info.Tree == NameTree::Iso9660) return "";
  // libblkid reads the label from the Joliet descriptor, the one Windows shows.
  const ProgramRun blkid = RunProgram({"blkid", "-p", "-o", "export", image});
  if (!blkid.Succeeded()) return "blkid: " + blkid.Failure();
  info.JolietVolumeId = Unescape(LineValue(blkid.Out, "LABEL=").value_or(""));
  return "";
}

}  // namespace

DiscPaths ListDiscPaths(const fs::path& root) {
  DiscPaths paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = "\\" + it->path().lexically_relative(root).string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    paths.push_back(rel);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string ExtractDiscImage(const std::string& image, const fs::path& into, DiscImageInfo& info) {
  info = DiscImageInfo();
  if (const std::string why = ReadDescriptors(image, info); !why.empty()) return why;
  // Without Rock Ridge xorriso loads the Joliet tree, and the ISO 9660 tree
  // when there is no Joliet: the names Windows reads.
  const ProgramRun x = RunProgram(
      {"xorriso", "-no_rc", "-osirrox", "on", "-read_fs", "norock", "-indev", image, "-extract", "/", into.string()});
  if (!x.Succeeded()) return "xorriso: " + x.Failure();
  info.Paths = ListDiscPaths(into);
  return "";
}

void CheckImageLabels(const DiscImageInfo& info, Findings& out) {
  out.Info("ISO 9660 volume id " + Quoted(info.PrimaryVolumeId) +
           (info.JolietVolumeId ? ", Joliet volume id " + Quoted(*info.JolietVolumeId) : ", no Joliet names"));
  if (info.JolietVolumeId && *info.JolietVolumeId != info.PrimaryVolumeId) {
    out.Warning("the Joliet volume id " + Quoted(*info.JolietVolumeId) + " differs from the ISO 9660 one " +
                Quoted(info.PrimaryVolumeId) + ": Windows shows and the starter reads the Joliet one");
  }
  if (info.Label().empty()) out.Warning("the image has no volume label: the starter takes it for an unknown disc");
}

std::string ValidateDiscImage(const std::string& image, DiscReport& report) {
  report = DiscReport();
  ScratchFolder scratch;
  if (!scratch.Made()) return "no temporary folder to extract it into";
  const fs::path root = scratch.Path() / "disc";
  DiscImageInfo info;
  if (const std::string why = ExtractDiscImage(image, root, info); !why.empty()) return why;
  FolderDiscFiles files(root);
  VolumeInfo volume;
  volume.Label = info.Label();
  volume.OnCdRom = true;  // what the image is for
  volume.Source = info.JolietVolumeId ? "the image's Joliet volume id" : "the image's ISO 9660 volume id";
  CheckImageLabels(info, report.Found);
  report = ValidateWholeDisc(files, nullptr, volume, std::move(report.Found));
  CheckNeededNames(info.Paths, info.Tree, report.Found);
  return "";
}

}  // namespace qrvl::discvalidator

// What Windows starts from the disc, and the programs at its root with the
// player components they carry.
#include <algorithm>
#include <string>
#include <vector>

#include "Autorun.h"
#include "DiscChecks.h"
#include "ProgramFile.h"
#include "install/InstallRules.h"
#include "text/AnsiText.h"
#include "zip/ZipReader.h"

namespace qrvl::discvalidator {

namespace {

std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

// A player component carried as a zip archive: Resource is the RCDATA resource id holding the
// archive, and Member is the file taken from inside it.
struct CarriedComponent {
  uint32_t Resource;
  std::string_view Member;
};
// The archives the library takes from the program's resources.
constexpr CarriedComponent kCarried[] = {{1, install::kPluginFileName}, {2, install::kActiveXFileName}};

// Reads a file of the disc into `bytes`; false (with the finding) when it cannot be read.
bool ReadDiscFile(DiscFiles& files, const std::string& path, std::vector<uint8_t>& bytes, Findings& out,
                  const std::string& missing) {
  // A missing file is an error only when a message is given, so an optional file may be absent
  // without a finding; an unreadable one is always an error.
  switch (files.Read(path, bytes)) {
    case ReadResult::Ok: return true;
    case ReadResult::Missing:
      if (!missing.empty()) out.Error(missing);
      return false;
    case ReadResult::Unreadable: out.Error(path + " cannot be read"); return false;
  }
  // Reached only for a value outside the three results.
  return false;
}

// Done when the program can run on a 32-bit Windows; else why not.
tools::Outcome<> RunsOn32BitWindows(const ProgramFile& program) {
  // The machine is checked before the DLL flag, so a DLL built for another machine is reported by
  // its machine.
  if (program.Machine != kMachineI386)
    return tools::Fail("a " + MachineName(program.Machine) + " program, which 32-bit Windows cannot start");
  if (program.IsDll) return tools::Fail("a DLL, not a program");
  return tools::Done();
}

// One carried component: its version, or nothing (with the finding).
std::optional<std::string> CarriedVersion(const ProgramFile& program, const std::string& path,
                                          const CarriedComponent& c, Findings& out) {
  const std::string where = path + " resource " + std::to_string(c.Resource) + " (" + std::string(c.Member) + ")";
  const auto archive = program.Resource(kResourceRcData, c.Resource);
  if (!archive) {
    out.Error(where + " is missing: the program cannot install that player component");
    return std::nullopt;
  }
  zip::ZipReader reader;
  std::vector<uint8_t> member;
  // Extract runs only when Open succeeded, so a single error covers whichever step failed.
  zip::ZipError e = reader.Open(*archive);
  if (e == zip::ZipError::None) e = reader.Extract(c.Member, member);
  if (e != zip::ZipError::None) {
    out.Error(where + " does not give the component: " + zip::ZipErrorText(e));
    return std::nullopt;
  }
  const tools::Outcome<ProgramFile> component = ReadProgramFile(member);
  if (!component) {
    out.Error(where + " is " + component.Message());
    return std::nullopt;
  }
  // Both conditions must hold: a 32-bit program that is not a DLL fails here, and so does a DLL
  // for another machine.
  if (component->Machine != kMachineI386 || !component->IsDll) {
    out.Error(where + " is not a 32-bit DLL (" + MachineName(component->Machine) +
              "): the browsers of a 32-bit Windows cannot load it");
    return std::nullopt;
  }
  const auto block = component->Resource(kResourceVersion, 1);
  // Version resource 1 supplies the ProductVersion string; an empty one is treated like a missing
  // one.
  const auto version = block ? VersionString(*block, "ProductVersion") : std::nullopt;
  if (!version || version->empty()) {
    out.Error(where + " has no ProductVersion: installed copies cannot be compared with it");
    return std::nullopt;
  }
  return version;
}

// An empty text never counts as found, since std::search would match it at the start.
bool Contains(std::span<const uint8_t> bytes, std::string_view text) {
  return !text.empty() && std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

void CheckProgram(DiscFiles& files, const std::string& path, bool required, Findings& out) {
  std::vector<uint8_t> bytes;
  // An empty message tells ReadDiscFile to stay silent when an optional program is absent.
  const std::string missing =
      required ? path + " is not at the disc's root: the disc cannot start the course" : std::string();
  if (!ReadDiscFile(files, path, bytes, out, missing)) return;
  const tools::Outcome<ProgramFile> read = ReadProgramFile(bytes);
  if (!read) {
    out.Error(path + " is " + read.Message());
    return;
  }
  const ProgramFile& program = *read;
  if (const tools::Outcome<> runs = RunsOn32BitWindows(program); !runs) {
    out.Error(path + " is " + runs.Message() + ": the disc needs the 32-bit release build");
    return;
  }
  if (program.Subsystem != kSubsystemGui) out.Warning(path + " is not a windowed program: a console opens with it");
  std::vector<std::string> versions;
  for (const CarriedComponent& c : kCarried) {
    const auto version = CarriedVersion(program, path, c, out);
    if (!version) continue;
    out.Info(path + " carries " + std::string(c.Member) + " version " + Quoted(*version) + " (resource " +
             std::to_string(c.Resource) + ")");
    versions.push_back(*version);
  }
  // Compared only when both components gave a version; with one or none there is nothing to
  // differ.
  if (versions.size() == 2 && versions[0] != versions[1]) {
    out.Warning(path + " carries the two player components in different versions (" + versions[0] + ", " + versions[1] +
                ")");
  }
  // The whole program file is searched for each version string as bytes. The loop stops at the
  // first one not found, so at most one such warning is given.
  for (const std::string& v : versions) {
    // The program judges installed copies against a version literal of its
    // own; components of another version would be installed at every start.
    if (!Contains(bytes, v)) {
      out.Warning(path + " does not name version " + v +
                  " of its components: it judges installed copies against another version");
      break;
    }
  }
}

}  // namespace

void CheckAutorun(DiscFiles& files, Findings& out) {
  std::vector<uint8_t> bytes;
  if (!ReadDiscFile(files, kDiscAutorun, bytes, out,
                    std::string(kDiscAutorun) + " is missing: Windows starts nothing when the disc is inserted"))
    return;
  // The file's bytes are taken as text unchanged; ReadAutorun yields the section flag and the
  // open, icon and label entries used below.
  const AutorunEntries autorun = ReadAutorun(std::string(bytes.begin(), bytes.end()));
  if (!autorun.HasSection || !autorun.Open) {
    out.Error(std::string(kDiscAutorun) + (autorun.HasSection ? " has no open= entry" : " has no [autorun] section") +
              ": Windows starts nothing when the disc is inserted");
    return;
  }
  // The open= value is turned into a disc path before it is read, and that path is what the
  // messages name.
  const std::string program = AutorunProgramPath(*autorun.Open);
  std::vector<uint8_t> programBytes;
  const std::string starts = std::string(kDiscAutorun) + " starts " + text::EscapeControlBytes(program);
  if (!ReadDiscFile(files, program, programBytes, out, starts + ", which is not on the disc")) return;
  const tools::Outcome<ProgramFile> pe = ReadProgramFile(programBytes);
  // When the file is no program, its read failure stands in for the 32-bit check, so one error
  // line reports either problem.
  if (const tools::Outcome<> runs = pe ? RunsOn32BitWindows(*pe) : pe.Failure(); !runs) {
    out.Error(starts + ", which is " + runs.Message());
    return;
  }
  // Compared without regard to ASCII case; another program that passed the checks above is only a
  // warning.
  if (!text::EqualsIgnoreAsciiCase(program, kDiscStarter)) {
    out.Warning(starts + ", not the starter " + kDiscStarter);
  } else {
    out.Info(starts + ", a 32-bit Windows program");
  }
  // The icon is looked for only when autorun names one; its absence is a warning.
  if (autorun.Icon && !files.FileExists(AutorunIconPath(*autorun.Icon)))
    out.Warning(std::string(kDiscAutorun) + ": the icon " + Quoted(*autorun.Icon) + " is not on the disc");
  if (autorun.Label) out.Info(std::string(kDiscAutorun) + ": Explorer shows the disc as " + Quoted(*autorun.Label));
}

void CheckDiscPrograms(DiscFiles& files, Findings& out) {
  // Only the starter is required; the installer is checked when present, and its absence gives no
  // finding.
  CheckProgram(files, kDiscStarter, true, out);
  CheckProgram(files, kDiscInstaller, false, out);
}

}  // namespace qrvl::discvalidator

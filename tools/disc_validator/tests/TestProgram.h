// Windows program files made byte by byte for the tests: the headers, one
// resource section with the resources asked for, version resources and the
// zip archives of carried components. Small, and each part can be made wrong.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFile.h"
#include "bytes/ByteWriter.h"
#include "zip/ZipWriter.h"

namespace qrvl::discvalidator::test {

using ResourceMap = std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>>;

// The defaults make a 32-bit windowed program with no resources and nothing after its section.
struct ProgramSpec {
  uint16_t Machine = kMachineI386;
  bool Dll = false;
  uint16_t Subsystem = kSubsystemGui;
  ResourceMap Resources;
  std::string Extra;  // bytes at the end of the file (a version literal, say)
};

// Pads with zeros to a multiple of 4; resource data and version-block children start on such
// boundaries.
inline void Pad4(std::vector<uint8_t>& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

// The resource section's bytes for a section at `rva`: the three directory
// levels (type, id, one language), the data entries, then the data.
inline std::vector<uint8_t> ResourceSection(const ResourceMap& resources, uint32_t rva) {
  // Grouping in std::map keeps types, and the ids within each type, in ascending order, since
  // ResourceMap's pair keys are already sorted. The pointers point into `resources`, which lives
  // for the whole call.
  std::map<uint32_t, std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>> byType;
  for (const auto& [key, data] : resources) byType[key.first].push_back({key.second, &data});
  // Every directory is a 16-byte header plus 8 bytes per entry, and each resource gets its own
  // one-language directory (16 + 8 = 24) and a 16-byte data entry. For example, two resources of
  // one type take 24 + 32 + 48 + 32 = 136 bytes of tables before any data.
  const size_t rootSize = 16 + 8 * byType.size();
  size_t typeDirs = 0;
  for (const auto& [type, ids] : byType) typeDirs += 16 + 8 * ids.size();
  const size_t idDirs = 24 * resources.size();
  const size_t dataEntries = 16 * resources.size();
  std::vector<uint8_t> b(rootSize + typeDirs + idDirs + dataEntries);
  // Offset 14 of a directory header is the count of id entries; the count of named entries at 12
  // stays 0, since every entry here is numbered.
  auto dir = [&b](size_t at, size_t count) { bytes::PutLe16(b, at + 14, static_cast<uint16_t>(count)); };
  dir(0, byType.size());
  size_t typeAt = rootSize, idAt = rootSize + typeDirs, entryAt = idAt + idDirs, t = 0, n = 0;
  for (const auto& [type, ids] : byType) {
    bytes::PutLe32(b, 16 + 8 * t, type);
    // The high bit marks the target as a subdirectory; offsets count from the start of the
    // section.
    bytes::PutLe32(b, 16 + 8 * t + 4, 0x80000000u | static_cast<uint32_t>(typeAt));
    dir(typeAt, ids.size());
    for (size_t i = 0; i < ids.size(); ++i, ++n) {
      // n counts resources across all types, so each one gets its own language directory and data
      // entry.
      const size_t id = idAt + 24 * n, entry = entryAt + 16 * n;
      bytes::PutLe32(b, typeAt + 16 + 8 * i, ids[i].first);
      bytes::PutLe32(b, typeAt + 16 + 8 * i + 4, 0x80000000u | static_cast<uint32_t>(id));
      dir(id, 1);
      bytes::PutLe32(b, id + 16, 0x0409);
      // Without the high bit, the language entry's target is a data entry, that is, a leaf.
      bytes::PutLe32(b, id + 20, static_cast<uint32_t>(entry));
      Pad4(b);
      const size_t dataAt = b.size();
      b.insert(b.end(), ids[i].second->begin(), ids[i].second->end());
      // A data entry holds an RVA, not a section offset, so the section's rva is added.
      bytes::PutLe32(b, entry, rva + static_cast<uint32_t>(dataAt));
      bytes::PutLe32(b, entry + 4, static_cast<uint32_t>(ids[i].second->size()));
    }
    typeAt += 16 + 8 * ids.size();
    ++t;
  }
  return b;
}

// Lays out a DOS header pointing at 0x40, the PE signature there, the file header at 0x44, the
// optional header at 0x58 and one section header after it, all within the first 0x200 bytes. The
// resource section follows at file offset 0x200 and is mapped at RVA 0x1000.
inline std::vector<uint8_t> Program(const ProgramSpec& s) {
  constexpr uint32_t kSectionRva = 0x1000;
  constexpr size_t kSectionFile = 0x200;
  const bool plus = s.Machine == kMachineAmd64;
  const size_t optionalSize = plus ? 240 : 224;
  std::vector<uint8_t> b(kSectionFile);
  b[0] = 'M';
  b[1] = 'Z';
  bytes::PutLe32(b, 0x3C, 0x40);
  b[0x40] = 'P';
  b[0x41] = 'E';
  bytes::PutLe16(b, 0x44, s.Machine);
  bytes::PutLe16(b, 0x46, 1);  // one section
  bytes::PutLe16(b, 0x54, static_cast<uint16_t>(optionalSize));
  // 0x0102 marks an executable image for a 32-bit machine; 0x2000 adds the DLL flag.
  bytes::PutLe16(b, 0x56, static_cast<uint16_t>(0x0102 | (s.Dll ? 0x2000 : 0)));
  const size_t opt = 0x58;
  // The PE32+ optional header (magic 0x20B) is 16 bytes longer, which moves the directory count
  // from 92 to 108 and the directories from 96 to 112.
  bytes::PutLe16(b, opt, plus ? 0x20B : 0x10B);
  bytes::PutLe16(b, opt + 68, s.Subsystem);
  bytes::PutLe32(b, opt + (plus ? 108 : 92), 16);
  const std::vector<uint8_t> rsrc = ResourceSection(s.Resources, kSectionRva);
  const size_t directories = opt + (plus ? 112 : 96);
  // Each data directory takes 8 bytes, so +16 is the third one, the resource directory.
  bytes::PutLe32(b, directories + 16, kSectionRva);
  bytes::PutLe32(b, directories + 20, static_cast<uint32_t>(rsrc.size()));
  const size_t section = opt + optionalSize;
  const char name[8] = {'.', 'r', 's', 'r', 'c'};
  std::copy(name, name + 8, b.begin() + static_cast<std::ptrdiff_t>(section));
  bytes::PutLe32(b, section + 8, static_cast<uint32_t>(rsrc.size()));
  bytes::PutLe32(b, section + 12, kSectionRva);
  bytes::PutLe32(b, section + 16, static_cast<uint32_t>(rsrc.size()));
  // The raw data pointer matches where rsrc goes, because b is exactly 0x200 bytes long at this
  // point.
  bytes::PutLe32(b, section + 20, kSectionFile);
  b.insert(b.end(), rsrc.begin(), rsrc.end());
  b.insert(b.end(), s.Extra.begin(), s.Extra.end());
  return b;
}

// One block of a version resource: header, key, value, children.
inline std::vector<uint8_t> VersionBlock(const std::string& key, const std::vector<uint8_t>& value, bool text,
                                         const std::vector<std::vector<uint8_t>>& children) {
  // The 6-byte header (total length, value length, type) is filled last, once the size is known,
  // and each key character is widened to one 16-bit unit. The value length is in 16-bit units for
  // text and in bytes otherwise; the total covers the children but not any padding after them.
  std::vector<uint8_t> b(6);
  for (char c : key) bytes::AppendLe16(b, static_cast<uint8_t>(c));
  bytes::AppendLe16(b, 0);
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Pad4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  bytes::PutLe16(b, 0, static_cast<uint16_t>(b.size()));
  bytes::PutLe16(b, 2, static_cast<uint16_t>(text ? value.size() / 2 : value.size()));
  bytes::PutLe16(b, 4, text ? 1 : 0);
  return b;
}

inline std::vector<uint8_t> Utf16(const std::string& s) {
  std::vector<uint8_t> b;
  for (char c : s) bytes::AppendLe16(b, static_cast<uint8_t>(c));
  bytes::AppendLe16(b, 0);
  return b;
}

// VS_VERSIONINFO with one string table (US English, Unicode) of `strings`.
inline std::vector<uint8_t> VersionResource(const std::map<std::string, std::string>& strings) {
  // The 52-byte fixed info carries only its signature; every other field stays zero.
  std::vector<uint8_t> fixed(52);
  bytes::PutLe32(fixed, 0, 0xFEEF04BD);
  std::vector<std::vector<uint8_t>> values;
  for (const auto& [k, v] : strings) values.push_back(VersionBlock(k, Utf16(v), true, {}));
  const auto table = VersionBlock("040904B0", {}, true, values);
  const auto stringInfo = VersionBlock("StringFileInfo", {}, true, {table});
  std::vector<uint8_t> translation;
  bytes::AppendLe16(translation, 0x0409);
  bytes::AppendLe16(translation, 0x04B0);
  const auto varInfo = VersionBlock("VarFileInfo", {}, true, {VersionBlock("Translation", translation, false, {})});
  return VersionBlock("VS_VERSION_INFO", fixed, false, {varInfo, stringInfo});
}

// A player component: a 32-bit DLL with its product version.
inline std::vector<uint8_t> Component(const std::string& version, uint16_t machine = kMachineI386) {
  ProgramSpec s;
  s.Machine = machine;
  s.Dll = true;
  s.Resources[{kResourceVersion, 1}] = VersionResource({{"ProductVersion", version}, {"FileVersion", version}});
  return Program(s);
}

inline std::vector<uint8_t> ComponentArchive(const std::string& member, const std::vector<uint8_t>& bytes) {
  zip::ZipWriter writer;
  // A failing AddEntry records a failure; the archive is still finished and returned.
  EXPECT_EQ(writer.AddEntry(member, bytes), zip::ZipError::None) << member;
  return writer.Finish();
}

// A starter carrying both components at `version`, naming it in its data.
inline ProgramSpec StarterSpec(const std::string& version = "1.7.9.116") {
  // The version resource holds only ProductName, so the version number the starter names is the
  // Extra text at the file's end.
  ProgramSpec s;
  s.Resources[{kResourceRcData, 1}] = ComponentArchive("NPQRVL32.dll", Component(version));
  s.Resources[{kResourceRcData, 2}] = ComponentArchive("QuorvelActiveX.ocx", Component(version));
  s.Resources[{kResourceVersion, 1}] = VersionResource({{"ProductName", "Quorvel CD-Start"}});
  s.Extra = version;
  return s;
}

}  // namespace qrvl::discvalidator::test

/*
 * Reads a Windows PE program from bytes in memory. PeReader checks the MZ and PE headers, takes
 * the machine, the DLL flag and the subsystem, loads the section table, then walks the resource
 * tree (type, id, language) into a map from type and id to the resource's bytes, keeping the first
 * language met. Offset turns a resource's virtual address into a file offset through the sections,
 * and the visited set stops a tree whose entries point back. VersionString walks a version
 * resource's nested blocks, VS_VERSION_INFO to StringFileInfo to the first string table to the
 * key, and returns the value's characters.
 */
#include "ProgramFile.h"

#include <set>
#include <vector>

#include "bytes/ByteReader.h"
#include "text/Hex.h"

namespace qrvl::discvalidator {

using bytes::Fits;
using bytes::ReadLe16;
using bytes::ReadLe32;

namespace {

constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint16_t kCharacteristicDll = 0x2000;
constexpr size_t kResourceDirectoryIndex = 2;
constexpr uint32_t kHighBit = 0x80000000u;
// A resource tree has three levels: type, name, language.
constexpr int kResourceLevels = 3;

struct Section {
  uint32_t VirtualAddress = 0;
  uint32_t VirtualSize = 0;
  uint32_t RawSize = 0;
  uint32_t RawOffset = 0;
};

class PeReader {
 public:
  explicit PeReader(std::span<const uint8_t> b) : b_(b) {}

  tools::Outcome<ProgramFile> Read() {
    ProgramFile out;
    // The DOS header fills the first 0x40 bytes, and its last four hold the PE header's offset.
    if (!Fits(b_.size(), 0, 0x40) || b_[0] != 'M' || b_[1] != 'Z')
      return tools::Fail("not a Windows program (no MZ header)");
    const size_t pe = ReadLe32(b_, 0x3C);
    // The four-byte signature PE\0\0 is followed by the 20-byte COFF header.
    if (!Fits(b_.size(), pe, 4 + kCoffHeaderSize) || b_[pe] != 'P' || b_[pe + 1] != 'E' || b_[pe + 2] != 0 ||
        b_[pe + 3] != 0)
      return tools::Fail("not a Windows program (no PE header; a DOS program or a damaged file)");
    out.Machine = ReadLe16(b_, pe + 4);
    const size_t sectionCount = ReadLe16(b_, pe + 6);
    const size_t optionalSize = ReadLe16(b_, pe + 20);
    out.IsDll = (ReadLe16(b_, pe + 22) & kCharacteristicDll) != 0;
    const size_t opt = pe + 4 + kCoffHeaderSize;
    // Under 72 bytes, the subsystem field at offset 68 would lie outside the header.
    if (!Fits(b_.size(), opt, optionalSize) || optionalSize < 72) return tools::Fail("the optional header is cut off");
    const uint16_t magic = ReadLe16(b_, opt);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) return tools::Fail("the optional header is of an unknown kind");
    out.Subsystem = ReadLe16(b_, opt + 68);
    // The count of data directories sits at 92 in PE32 and at 108 in PE32+, whose 64-bit fields
    // lengthen the header.
    const size_t countAt = opt + (magic == kMagicPe32 ? 92 : 108);
    const size_t directories = countAt + 4;
    if (countAt + 4 > opt + optionalSize) return tools::Fail("the optional header is cut off");
    const size_t directoryCount = ReadLe32(b_, countAt);
    if (!ReadSections(opt + optionalSize, sectionCount)) return tools::Fail("the section table is cut off");
    // A program with no resource directory is no failure: it is returned without resources.
    if (directoryCount <= kResourceDirectoryIndex) return out;
    // Each directory entry is 8 bytes (address and size), so the resource entry, index 2, sits 16
    // bytes in.
    const size_t entry = directories + 8 * kResourceDirectoryIndex;
    if (entry + 8 > opt + optionalSize) return tools::Fail("the optional header is cut off");
    const uint32_t rva = ReadLe32(b_, entry);
    if (rva == 0) return out;
    size_t base = 0;
    if (!Offset(rva, 16, base)) return tools::Fail("the resources lie outside the file");
    // The root is marked visited so that an entry pointing back to it is caught.
    visited_.insert(base);
    if (!ReadDirectory(base, base, 0, 0, 0, out)) return tools::Fail("the resources are damaged");
    return out;
  }

 private:
  bool ReadSections(size_t at, size_t count) {
    if (!Fits(b_.size(), at, count * kSectionHeaderSize)) return false;
    for (size_t i = 0; i < count; ++i) {
      const size_t s = at + i * kSectionHeaderSize;
      sections_.push_back({ReadLe32(b_, s + 12), ReadLe32(b_, s + 8), ReadLe32(b_, s + 16), ReadLe32(b_, s + 20)});
    }
    return true;
  }

  // The file offset of `length` bytes at `rva`, when they lie in a section's
  // data in the file.
  bool Offset(uint32_t rva, size_t length, size_t& offset) const {
    // The first section whose data in the file holds all of [rva, rva + length) gives the offset,
    // judged by RawSize. For a section at 0x2000 with data at file offset 0x600, rva 0x2010 maps
    // to 0x610.
    for (const Section& s : sections_) {
      if (rva < s.VirtualAddress) continue;
      const size_t into = rva - s.VirtualAddress;
      if (!Fits(s.RawSize, into, length)) continue;
      offset = size_t{s.RawOffset} + into;
      return Fits(b_.size(), offset, length);
    }
    return false;
  }

  // One directory of the tree; `type` and `id` are those of the levels above.
  bool ReadDirectory(size_t base, size_t at, int level, uint32_t type, uint32_t id, ProgramFile& out) {
    if (level >= kResourceLevels || !Fits(b_.size(), at, 16)) return false;
    // Named entries come first, then id entries, 8 bytes each.
    const size_t count = size_t{ReadLe16(b_, at + 12)} + ReadLe16(b_, at + 14);
    if (!Fits(b_.size(), at + 16, count * 8)) return false;
    for (size_t i = 0; i < count; ++i) {
      const size_t e = at + 16 + 8 * i;
      const uint32_t name = ReadLe32(b_, e);
      const uint32_t target = ReadLe32(b_, e + 4);
      // Named entries (type libraries, say) are not what we look for.
      const bool named = (name & kHighBit) != 0;
      const bool subdirectory = (target & kHighBit) != 0;
      // The type and name levels must point to subdirectories, and the language level to data
      // entries. The type is the level-0 entry's name and the id the level-1 entry's name: entries
      // 3, then 1, then any language store the resource under {3, 1}.
      if (level < kResourceLevels - 1) {
        if (!subdirectory) return false;
        if (named) continue;
        // Subdirectory offsets count from the start of the resource directory, with the high bit
        // cleared.
        const size_t next = base + (target & ~kHighBit);
        // In a tree no directory is reached twice; a file that says so
        // would make the walk loop or multiply.
        if (!visited_.insert(next).second) return false;
        if (!ReadDirectory(base, next, level + 1, level == 0 ? name : type, level == 1 ? name : id, out)) return false;
      } else {
        if (subdirectory) return false;
        if (out.Resources.count({type, id}) != 0) continue;  // the first language only
        // A data entry holds the data's virtual address, then its size.
        const size_t dataEntry = base + target;
        if (!Fits(b_.size(), dataEntry, 16)) return false;
        size_t data = 0;
        const uint32_t size = ReadLe32(b_, dataEntry + 4);
        if (!Offset(ReadLe32(b_, dataEntry), size, data)) return false;
        out.Resources[{type, id}] = b_.subspan(data, size);
      }
    }
    return true;
  }

  std::span<const uint8_t> b_;
  std::vector<Section> sections_;
  std::set<size_t> visited_;
};

// One block of a version resource: its key, its value and its children.
struct VersionBlock {
  // End is the offset just past the block, Value the 4-aligned offset of its value, and Children
  // the 4-aligned offset after the value.
  size_t End = 0;
  std::string Key;  // the key's characters below 0x100
  size_t Value = 0;
  size_t ValueBytes = 0;
  size_t Children = 0;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

// A block starts with its total length, its value length and a type word (1 for text), then a
// zero-terminated UTF-16 key. Characters of 0x100 and above become '?'.
bool ReadVersionBlock(std::span<const uint8_t> b, size_t at, size_t limit, VersionBlock& out) {
  if (!Fits(limit, at, 6)) return false;
  const size_t length = ReadLe16(b, at);
  if (length < 6 || !Fits(limit, at, length)) return false;
  out.End = at + length;
  const size_t valueLength = ReadLe16(b, at + 2);
  const bool text = ReadLe16(b, at + 4) == 1;
  out.Key.clear();
  size_t p = at + 6;
  for (; p + 2 <= out.End && ReadLe16(b, p) != 0; p += 2) {
    const uint16_t c = ReadLe16(b, p);
    out.Key.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  // A key with no terminator inside the block fails the read.
  if (p + 2 > out.End) return false;
  out.Value = Align4(p + 2);
  // A text value's length counts characters of two bytes, so 5 means 10 bytes.
  out.ValueBytes = text ? 2 * valueLength : valueLength;
  if (!Fits(out.End, out.Value, out.ValueBytes)) {
    // Some writers count the text's bytes, not its characters.
    out.ValueBytes = out.End > out.Value ? out.End - out.Value : 0;
  }
  out.Children = Align4(out.Value + out.ValueBytes);
  return true;
}

// The child of [from, end) with this key.
bool FindChild(std::span<const uint8_t> b, size_t from, size_t end, std::string_view key, VersionBlock& out,
               bool anyKey = false) {
  // Siblings start at 4-aligned offsets, and a block that cannot be read ends the search as not
  // found.
  for (size_t at = from; at < end;) {
    if (!ReadVersionBlock(b, at, end, out)) return false;
    if (anyKey || out.Key == key) return true;
    at = Align4(out.End);
  }
  return false;
}

}  // namespace

std::optional<std::span<const uint8_t>> ProgramFile::Resource(uint32_t type, uint32_t id) const {
  auto it = Resources.find({type, id});
  if (it == Resources.end()) return std::nullopt;
  return it->second;
}

tools::Outcome<ProgramFile> ReadProgramFile(std::span<const uint8_t> bytes) { return PeReader(bytes).Read(); }

std::string MachineName(uint16_t machine) {
  switch (machine) {
    case kMachineI386: return "32-bit x86";
    case kMachineAmd64: return "64-bit x64";
    default: return "machine 0x" + text::Hex(machine, 4);
  }
}

// Returns nullopt when any block on the way is missing or damaged.
std::optional<std::string> VersionString(std::span<const uint8_t> block, std::string_view key) {
  VersionBlock root, strings, table, value;
  if (!ReadVersionBlock(block, 0, block.size(), root) || root.Key != "VS_VERSION_INFO") return std::nullopt;
  if (!FindChild(block, root.Children, root.End, "StringFileInfo", strings)) return std::nullopt;
  // The first string table, whatever its language.
  if (!FindChild(block, strings.Children, strings.End, "", table, true)) return std::nullopt;
  if (!FindChild(block, table.Children, table.End, key, value)) return std::nullopt;
  std::string text;
  // Reads two bytes at a time up to the value's end, stopping at the first zero character.
  for (size_t p = value.Value; p + 2 <= value.Value + value.ValueBytes; p += 2) {
    const uint16_t c = ReadLe16(block, p);
    if (c == 0) break;
    text.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  return text;
}

}  // namespace qrvl::discvalidator

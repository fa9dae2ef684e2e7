/*
 * Checks an ISO 9660 image's records without extracting it, deciding whether the image is sound
 * and gathering findings about names Windows would refuse. ReadDescriptors reads the volume
 * descriptors from sector 16 on, taking the first primary descriptor and the first Joliet one.
 * SurveyImage then walks each tree with a TreeWalk, which reads each folder's sectors, parses its
 * records and queues its subfolders on a stack. Both walks share one KindCounter, so each kind of
 * finding is listed a few times across the whole image and the rest are counted when Close runs at
 * the end. The counts kept come from the tree Windows reads: the Joliet tree when there is one,
 * otherwise the ISO 9660 tree.
 */
#include "ImageSurvey.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ByteSize.h"
#include "bytes/ByteReader.h"
#include "text/AnsiText.h"
#include "text/Utf8.h"

namespace qrvl::discvalidator {

namespace {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kFirstDescriptor = 16;
// A disc has a handful of descriptors before the terminator.
constexpr uint32_t kMostDescriptors = 64;
// Where a volume descriptor holds its root folder's record.
constexpr size_t kRootRecord = 156;
// Windows takes a path of 259 characters after the drive ("D:").
constexpr size_t kLongestPath = 257;
// Of each kind of fault, this many are listed; the rest are counted.
constexpr uint64_t kShownPerKind = 8;

constexpr uint8_t kFlagFolder = 0x02;
constexpr uint8_t kFlagMoreSections = 0x80;

using Sector = std::array<uint8_t, kSector>;


// Joliet's UTF-16 big-endian text as UTF-8; a lone surrogate gives U+FFFD.
// `units` counts its UTF-16 units, as Joliet's limits do.
std::string FromUtf16Be(const uint8_t* p, size_t bytes, size_t& units) {
  std::string out;
  // units is bytes / 2 even when a pair joins, so a character beyond the BMP counts as two units.
  units = bytes / 2;
  // An odd last byte is dropped. A high surrogate followed by a low one joins into one code point:
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i then skips the low unit.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    char32_t c = static_cast<char32_t>(p[i] << 8 | p[i + 1]);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes) {
      const char32_t low = static_cast<char32_t>(p[i + 2] << 8 | p[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // Any surrogate still unpaired here, high or low, is replaced rather than written out as
    // invalid UTF-8.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    text::AppendUtf8(out, c);
  }
  return out;
}

// ISO 9660 names are bytes; shown as Latin-1.
std::string FromLatin1(const uint8_t* p, size_t bytes) {
  std::string out;
  // Each byte becomes the code point of the same value.
  for (size_t i = 0; i < bytes; ++i) text::AppendUtf8(out, p[i]);
  return out;
}

// The name as Windows shows it: without the version (";1") and, for an
// ISO 9660 name without extension, without the dot before it.
std::string WithoutVersion(std::string name, bool joliet) {
  // Only a ';' followed by one or more digits is a version: "README.TXT;1" becomes "README.TXT",
  // while "A;" and "A;B" stay whole.
  const size_t semi = name.rfind(';');
  if (semi != std::string::npos && semi + 1 < name.size() &&
      name.find_first_not_of("0123456789", semi + 1) == std::string::npos)
    name.resize(semi);
  // So "README.;1" shows as "README"; a lone "." is kept, since the size must exceed 1.
  if (!joliet && name.size() > 1 && name.back() == '.') name.pop_back();
  return name;
}

std::string Quoted(std::string_view s) { return "\"" + text::EscapeControlBytes(s) + "\""; }

struct Record {
  uint32_t Extent = 0;
  uint32_t Size = 0;
  uint8_t Flags = 0;
  const uint8_t* Name = nullptr;
  size_t NameBytes = 0;
  const uint8_t* SystemUse = nullptr;
  size_t SystemUseBytes = 0;

  // The "." and ".." records carry one-byte names of 0 and 1.
  bool IsSelfOrParent() const { return NameBytes == 1 && (Name[0] == 0 || Name[0] == 1); }
};

// The record at `at` of length `length` within the sector; false when it is malformed.
bool ParseRecord(const Sector& s, size_t at, size_t length, Record& r) {
  // 33 fixed bytes come before the name, so 34 is the least a record with a one-byte name can
  // take, and a record may not run past its sector.
  if (length < 34 || at + length > kSector) return false;
  const uint8_t* p = s.data() + at;
  r.Extent = bytes::ReadLe32(s, at + 2) + p[1];  // the extended attribute record comes first
  r.Size = bytes::ReadLe32(s, at + 10);
  r.Flags = p[25];
  r.NameBytes = p[32];
  // A name length of zero, or one that runs past the record, is malformed.
  if (33 + r.NameBytes > length || r.NameBytes == 0) return false;
  r.Name = p + 33;
  // An even name length is followed by a padding byte, so the system use area starts after that
  // byte; a record with nothing left over has no such area.
  const size_t use = 33 + r.NameBytes + (r.NameBytes % 2 == 0 ? 1 : 0);
  r.SystemUse = p + use;
  r.SystemUseBytes = use < length ? length - use : 0;
  return true;
}

// A Rock Ridge symbolic link's target from the record's "SL" entries, if it is one.
std::optional<std::string> RockRidgeLink(const Record& r) {
  std::optional<std::string> target;
  size_t i = 0;
  // The system use area is a chain of entries, each with a two-letter signature and its own length
  // at byte 2; a length under 4, or one that runs past the area, ends the scan.
  while (i + 4 <= r.SystemUseBytes) {
    const uint8_t* e = r.SystemUse + i;
    const size_t length = e[2];
    if (length < 4 || i + length > r.SystemUseBytes) break;
    // An SL entry's component records start at byte 5, and each one is a flags byte, a length byte
    // and that many bytes of name.
    if (e[0] == 'S' && e[1] == 'L' && length >= 5) {
      // Several SL entries in one record add to the same target.
      if (!target) target.emplace();
      size_t c = 5;
      while (c + 2 <= length) {
        const uint8_t flags = e[c], bytes = e[c + 1];
        if (c + 2 + bytes > length) break;
        if (!target->empty() && target->back() != '/') *target += '/';
        // Flag 0x08 (root) restarts the target as "/", 0x04 adds "..", 0x02 adds "."; otherwise
        // the bytes are the name. Components are joined with '/'.
        if (flags & 0x08) {
          *target = "/";
        } else if (flags & 0x04) {
          *target += "..";
        } else if (flags & 0x02) {
          *target += ".";
        } else {
          *target += FromLatin1(e + c + 2, bytes);
        }
        c += 2 + bytes;
      }
    }
    i += length;
  }
  return target;
}

// Whether a link at `depth` folders below the root leads out of the disc.
bool LeavesDisc(const std::string& target, int depth) {
  // An absolute target always leaves. Otherwise level starts at the link's folder depth and each
  // part moves it: from depth 1, "../../x" reaches -1 and leaves, while "../x" goes to 0 and then
  // 1 and stays.
  if (!target.empty() && target[0] == '/') return true;
  int level = depth;
  size_t start = 0;
  while (start <= target.size()) {
    const size_t end = std::min(target.find('/', start), target.size());
    const std::string_view part = std::string_view(target).substr(start, end - start);
    if (part == "..") {
      if (--level < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++level;
    }
    start = end + 1;
  }
  return false;
}

// Findings of one kind: the first few in full, then a count.
class KindCounter {
 public:
  explicit KindCounter(Findings& out) : out_(out) {}
  // The level kept is the last one given for the kind. With 11 "malformed records", 8 are listed
  // and Close adds "3 more malformed records"; the map orders Close's summaries by kind name.
  void Add(Severity level, const std::string& kind, std::string text) {
    Count& c = counts_[kind];
    c.Level = level;
    if (++c.Seen <= kShownPerKind) out_.Add(level, std::move(text));
  }
  void Close() {
    for (const auto& [kind, c] : counts_) {
      if (c.Seen > kShownPerKind) out_.Add(c.Level, std::to_string(c.Seen - kShownPerKind) + " more " + kind);
    }
    counts_.clear();
  }

 private:
  struct Count {
    Severity Level = Severity::Error;
    uint64_t Seen = 0;
  };
  Findings& out_;
  std::map<std::string, Count> counts_;
};

struct Folder {
  uint32_t Extent;
  uint32_t Size;
  uint32_t Parent;  // index of the folder above; the root's is its own
  int Depth;
  std::string Name;
};

// One tree's walk: each folder once, depth first, in a stack of its own.
class TreeWalk {
 public:
  TreeWalk(const ImageBytes& bytes, bool joliet, bool windowsReads, KindCounter& found)
      : bytes_(bytes), joliet_(joliet), windowsReads_(windowsReads), found_(found) {}

  // Returns whether the tree is sound.
  bool Walk(uint32_t rootExtent, uint32_t rootSize) {
    // Folder 0 is the root: its own parent, at depth 0, with an empty name. Recording its extent
    // in seen_ makes an entry that points back at it count as a loop.
    folders_.push_back({rootExtent, rootSize, 0, 0, ""});
    seen_.emplace(rootExtent, 0);
    // pending is a stack, so the folder found last is read next; each subtree is finished before
    // its siblings, with no recursion.
    std::vector<uint32_t> pending{0};
    while (!pending.empty() && !stopped_) {
      const uint32_t index = pending.back();
      pending.pop_back();
      ReadFolder(index, pending);
    }
    CheckTotal();
    return sound_;
  }

  uint64_t Files() const { return files_; }
  // The root is not counted.
  uint64_t Folders() const { return folders_.size() - 1; }
  uint64_t Declared() const { return declared_; }

 private:
  std::string Where() const { return windowsReads_ ? "" : " (ISO 9660 names)"; }

  std::string PathOf(uint32_t index) const {
    std::vector<const std::string*> names;
    // Parents are followed up to the root, whose name is not part of the path.
    for (uint32_t i = index; i != 0; i = folders_[i].Parent) names.push_back(&folders_[i].Name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += "\\" + **it;
    // Past 120 characters the middle is cut. head is the last separator at or before byte 60, and
    // tail is the first at or after 50 bytes from the end, so whole names stay at both ends around
    // "\...". If the only separator in the first 61 bytes is the leading one, the cut falls at
    // byte 60, inside a name.
    if (path.size() > 120) {
      // Whole names at both ends of what is left out.
      size_t head = path.rfind('\\', 60), tail = path.find('\\', path.size() - 50);
      if (head == std::string::npos || head == 0) head = 60;  // a long name: cut within it
      if (tail == std::string::npos) tail = path.size() - 50;
      path = path.substr(0, head) + "\\..." + path.substr(tail);
    }
    return text::EscapeControlBytes(path.empty() ? "\\" : path);
  }

  std::string Child(uint32_t folder, const std::string& name) const {
    const std::string base = PathOf(folder);
    // The root's "\" is dropped, so a child of the root reads "\NAME" and not "\\NAME".
    return (base == "\\" ? "" : base) + "\\" + text::EscapeControlBytes(name);
  }

  void Unsound(const std::string& kind, std::string text) {
    sound_ = false;
    found_.Add(Severity::Error, kind, std::move(text));
  }

  // The extent is widened to 64 bits before it is multiplied by the sector size, so a large sector
  // number cannot wrap.
  bool InImage(uint32_t extent, uint64_t size) const {
    return bytes::Fits(bytes_.Size(), uint64_t{extent} * kSector, size);
  }

  void ReadFolder(uint32_t index, std::vector<uint32_t>& pending) {
    // A copy, not a reference, because AddFolder pushes onto folders_ while this folder is read,
    // and that can move its elements.
    const Folder f = folders_[index];
    if (!InImage(f.Extent, f.Size)) {
      Unsound("folders beyond the end of the image", "the folder " + PathOf(index) + Where() +
                                                         " lies beyond the end of the image: the image is cut "
                                                         "short or its records are false");
      return;
    }
    Sector s;
    // Rounded up: a size of 2049 bytes reads two sectors.
    const uint64_t sectors = (uint64_t{f.Size} + kSector - 1) / kSector;
    for (uint64_t n = 0; n < sectors && !stopped_; ++n) {
      if (!bytes_.ReadAt((uint64_t{f.Extent} + n) * kSector, s)) {
        Unsound("unreadable folders", "the folder " + PathOf(index) + Where() + " cannot be read from the image");
        return;
      }
      size_t at = 0;
      // Records never cross a sector; a zero length byte means the rest of this sector is padding,
      // and reading moves on to the next sector.
      while (at < kSector && s[at] != 0) {
        Record r;
        // The length is the single byte s[at], so a record is at most 255 bytes long.
        if (!ParseRecord(s, at, s[at], r)) {
          Unsound("malformed records", "a record of the folder " + PathOf(index) + Where() + " is malformed (byte " +
                                           std::to_string(at) + " of its sector " + std::to_string(n) +
                                           "): the rest of that folder is not read");
          return;
        }
        // Readers take a folder's size from its own record, the "." record
        // or whatever comes first in its place (libarchive reads the root's
        // first record so): one that claims gigabytes made it ask for them.
        const bool own = (n == 0 && at == 0) || (r.IsSelfOrParent() && r.Name[0] == 0);
        at += s[at];
        if (!r.IsSelfOrParent()) Entry(index, r, pending);
        // The first record of the first sector, and any "." record, must match the extent and size
        // the parent listed; a mismatch is reported, but reading goes on.
        if (own && (r.Extent != f.Extent || r.Size != f.Size)) {
          Unsound("folders whose own record disagrees",
                  "the folder " + PathOf(index) + Where() + " declares itself at sector " + std::to_string(r.Extent) +
                      ", " + tools::ByteSize(r.Size) + " (its entry: sector " + std::to_string(f.Extent) + ", " +
                      tools::ByteSize(f.Size) + "): its records are false");
        }
        // Entry sets stopped_ once the entry limit is passed, and the whole walk ends there.
        if (stopped_) return;
      }
    }
  }

  std::string Name(const Record& r, size_t& units) const {
    if (joliet_) return WithoutVersion(FromUtf16Be(r.Name, r.NameBytes, units), true);
    units = r.NameBytes;
    return WithoutVersion(FromLatin1(r.Name, r.NameBytes), false);
  }

  void Entry(uint32_t folder, const Record& r, std::vector<uint32_t>& pending) {
    // The limit counts entries across the whole tree, files and folders alike, but not the "." and
    // ".." records; once it is passed, no further folder is read.
    if (++entries_ > kMostEntries) {
      Unsound("entries", "the image holds more than " + std::to_string(kMostEntries) + " files and folders" + Where() +
                             ": it is not read further");
      stopped_ = true;
      return;
    }
    size_t units = 0;
    const std::string name = Name(r, units);
    // Names are checked only in the tree Windows shows, and Rock Ridge links only in the ISO 9660
    // tree, whose records carry them.
    if (windowsReads_) CheckName(folder, name, units, (r.Flags & kFlagMoreSections) != 0);
    if (!joliet_) CheckLink(folder, r, name);
    if (r.Flags & kFlagFolder) {
      AddFolder(folder, r, name, pending);
    } else {
      AddFileSection(folder, r, name);
    }
  }

  void CheckName(uint32_t folder, const std::string& name, size_t units, bool moreSections) {
    if (moreSections) return;  // the last section names the file
    const std::string where = " in " + PathOf(folder);
    std::string fault;
    if (name.empty()) {
      fault = "is empty";
    } else if (name == "." || name == "..") {
      fault = "leads out of its folder: a reader that follows it writes or reads outside the disc";
    } else if (name.find_first_of("/\\") != std::string::npos) {
      fault = "holds a path separator (/ or \\): Windows cannot open it, and a reader may take it for folders";
    } else if (std::any_of(name.begin(), name.end(), [](char c) { return text::IsControlByte(c); })) {
      fault = "holds control characters: Windows cannot open it";
    }
    // The first fault found is the only error reported for a name, and a faulty name gets none of
    // the warnings below.
    if (!fault.empty()) {
      found_.Add(Severity::Error, "faulty names", "the name " + Quoted(name) + where + " " + fault);
      return;
    }
    if (name.find_first_of(":*?\"<>|") != std::string::npos) {
      found_.Add(Severity::Warning, "names with characters Windows forbids",
                 "the name " + Quoted(name) + where +
                     " holds a character Windows does not allow in names (: * ? \" "
                     "< > |): Windows cannot open it");
    }
    // units counts UTF-16 units, so each character beyond the BMP counts twice against
    // kJolietLength.
    if (joliet_ && units > kJolietLength) {
      found_.Add(Severity::Warning, "names longer than Joliet's 64 characters",
                 "the name " + Quoted(name) + where + " has " + std::to_string(units) +
                     " characters, more than Joliet's 64: some readers cut it short");
    }
  }

  void CheckLink(uint32_t folder, const Record& r, const std::string& name) {
    const std::optional<std::string> target = RockRidgeLink(r);
    if (!target) return;
    // A link that leads out of the disc is an error; one that stays inside is only a warning.
    const bool out = LeavesDisc(*target, folders_[folder].Depth);
    found_.Add(out ? Severity::Error : Severity::Warning, "Rock Ridge symbolic links",
               Child(folder, name) + " (ISO 9660 names) is a Rock Ridge symbolic link to " + Quoted(*target) +
                   (out ? ", out of the disc" : "") +
                   ": Windows does not follow links (it shows an empty file or nothing), and no tool of ours does");
  }

  void AddFolder(uint32_t parent, const Record& r, const std::string& name, std::vector<uint32_t>& pending) {
    const int depth = folders_[parent].Depth + 1;
    // This is reported once per tree; folders past the limit are neither listed nor read, so
    // nothing below them is counted.
    if (depth > kDeepestFolder) {
      if (!tooDeep_) {
        tooDeep_ = true;
        Unsound("folders too deep", "the folders go deeper than " + std::to_string(kDeepestFolder) + " levels" +
                                        Where() + " (" + Child(parent, name) +
                                        "): Windows cannot open such paths; nothing below is read");
      }
      return;
    }
    // Two folder records with the same extent are either a loop, when the earlier folder is the
    // parent or above it, or one folder listed twice; in both cases its contents are not read a
    // second time.
    const auto [it, added] = seen_.emplace(r.Extent, static_cast<uint32_t>(folders_.size()));
    if (!added) {
      const std::string other = PathOf(it->second);
      const bool loop = IsAncestor(it->second, parent);
      Unsound("folder loops", "the folder " + Child(parent, name) + Where() +
                                  (loop ? " leads back to " + other + " above it: a loop without end"
                                        : " holds the same records as " + other + ": one folder listed twice"));
      return;
    }
    // The length counted is the parent's shown path, one separator and the name.
    if (windowsReads_ && name.size() + PathOf(parent).size() + 1 > kLongestPath) {
      found_.Add(Severity::Warning, "paths longer than Windows opens",
                 "the path " + Child(parent, name) + " is longer than the 259 characters Windows opens");
    }
    folders_.push_back({r.Extent, r.Size, parent, depth, name});
    pending.push_back(static_cast<uint32_t>(folders_.size() - 1));
  }

  bool IsAncestor(uint32_t candidate, uint32_t folder) const {
    // The walk ends at the root, which is its own parent. A candidate equal to the folder itself
    // also counts, so a folder that lists its own extent is a loop.
    for (uint32_t i = folder;; i = folders_[i].Parent) {
      if (i == candidate) return true;
      if (i == 0) return false;
    }
  }

  void AddFileSection(uint32_t folder, const Record& r, const std::string& name) {
    // A file in several sections is counted once, at its last section, but every section's size
    // adds to declared_.
    if ((r.Flags & kFlagMoreSections) == 0) ++files_;
    declared_ += r.Size;
    // Empty sections need no extent in the image and share nothing.
    if (r.Size == 0) return;
    if (!InImage(r.Extent, r.Size)) {
      Unsound("files beyond the end of the image",
              "the file " + Child(folder, name) + Where() + " (" + tools::ByteSize(r.Size) +
                  ") lies beyond the end of the image: the image is cut short or its records are false");
      return;
    }
    fitting_ += r.Size;
    // Each record after the first at one extent counts as shared: three names on the same bytes
    // give a shared_ of 2.
    if (++extentUse_[r.Extent] > 1) ++shared_;
  }

  // Over the files that lie within the image; those beyond have their own error.
  void CheckTotal() {
    // fitting_ counts shared data once per name, so many names on the same bytes can exceed the
    // image's size and be refused as a bomb.
    if (fitting_ <= bytes_.Size()) {
      if (shared_ > 0 && windowsReads_) {
        found_.Add(Severity::Info, "shared data",
                   std::to_string(shared_) + " files share their data with another " +
                       "file (the same bytes under two names)");
      }
      return;
    }
    const std::string shared =
        shared_ > 0 ? " (" + std::to_string(shared_) + " files share their data with others)" : std::string();
    Unsound("bombs", "the files" + Where() + " declare " + tools::ByteSize(fitting_) +
                         " in all, more than the image's " + tools::ByteSize(bytes_.Size()) + shared +
                         ": extracting it would fill a disk");
  }

  const ImageBytes& bytes_;
  const bool joliet_;
  const bool windowsReads_;
  KindCounter& found_;
  std::vector<Folder> folders_;
  std::unordered_map<uint32_t, uint32_t> seen_;  // a folder's extent: the folder first seen there
  std::unordered_map<uint32_t, uint32_t> extentUse_;
  uint64_t entries_ = 0, files_ = 0, declared_ = 0, fitting_ = 0, shared_ = 0;
  bool sound_ = true, stopped_ = false, tooDeep_ = false;
};

struct Descriptors {
  bool Primary = false;
  uint32_t DeclaredSectors = 0;  // the volume's size as its descriptor gives it
  uint32_t PrimaryRoot = 0, PrimaryRootSize = 0;
  std::optional<std::pair<uint32_t, uint32_t>> JolietRoot;
};

bool IsJolietEscape(const uint8_t* d) {
  // Bytes 88 to 90 of a supplementary descriptor hold its escape sequence; "%/@", "%/C" and "%/E"
  // are Joliet's three levels.
  return d[88] == '%' && d[89] == '/' && (d[90] == '@' || d[90] == 'C' || d[90] == 'E');
}

std::string TrimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The descriptors found, the labels put in `survey`; fails with why the
// image is none when there is no primary descriptor.
tools::Outcome<Descriptors> ReadDescriptors(const ImageBytes& bytes, ImageSurvey& survey) {
  // The first descriptor sits at sector 16, so an image shorter than 17 sectors cannot hold one.
  if (bytes.Size() < uint64_t{kFirstDescriptor + 1} * kSector)
    return tools::Fail("it is not an ISO 9660 image (" + tools::ByteSize(bytes.Size()) + ", too short for one)");
  Descriptors d;
  Sector s;
  // Reading stops at the terminator (type 255), at a sector without "CD001", at the end of the
  // image, or after kMostDescriptors sectors, whichever comes first.
  for (uint32_t n = 0; n < kMostDescriptors; ++n) {
    if (!bytes.ReadAt(uint64_t{kFirstDescriptor + n} * kSector, s)) break;
    if (std::string_view(reinterpret_cast<const char*>(s.data()) + 1, 5) != "CD001") break;
    const uint8_t type = s[0];
    if (type == 255) break;
    // Only the first primary descriptor and the first Joliet descriptor are used; later ones are
    // passed over.
    if (type == 1 && !d.Primary) {
      // The logical block size at byte 128 must be 2048, because every offset here counts in
      // 2048-byte sectors.
      if (bytes::ReadLe16(s, 128) != kSector)
        return tools::Fail("its logical blocks are of " + std::to_string(bytes::ReadLe16(s, 128)) +
                           " bytes, not 2048: no CD image");
      d.Primary = true;
      // Byte 80 holds the volume's size in sectors; the root folder's extent and size lie at
      // offsets 2 and 10 of its record at 156.
      d.DeclaredSectors = bytes::ReadLe32(s, 80);
      survey.PrimaryVolumeId = TrimmedRight(FromLatin1(s.data() + 40, 32));
      d.PrimaryRoot = bytes::ReadLe32(s, kRootRecord + 2);
      d.PrimaryRootSize = bytes::ReadLe32(s, kRootRecord + 10);
    } else if (type == 2 && IsJolietEscape(s.data()) && !d.JolietRoot) {
      size_t units = 0;
      survey.JolietVolumeId = TrimmedRight(FromUtf16Be(s.data() + 40, 32, units));
      d.JolietRoot = std::make_pair(bytes::ReadLe32(s, kRootRecord + 2), bytes::ReadLe32(s, kRootRecord + 10));
    }
  }
  if (!d.Primary) return tools::Fail("it is not an ISO 9660 image");
  return d;
}

}  // namespace

tools::Outcome<ImageSurvey> SurveyImage(const ImageBytes& bytes, Findings& out) {
  ImageSurvey survey;
  survey.ImageSize = bytes.Size();
  const tools::Outcome<Descriptors> found = ReadDescriptors(bytes, survey);
  if (!found) return found.Failure();
  const Descriptors& d = *found;
  survey.Tree = d.JolietRoot ? NameTree::Joliet : NameTree::Iso9660;
  KindCounter faults(out);
  // A declared size beyond the image is only a warning; the walks report whatever records really
  // fall outside it.
  if (uint64_t{d.DeclaredSectors} * kSector > bytes.Size()) {
    out.Warning("the image declares " + tools::ByteSize(uint64_t{d.DeclaredSectors} * kSector) + " but holds " +
                tools::ByteSize(bytes.Size()) + ": it is cut short, or its descriptor is false");
  }
  survey.Sound = true;
  if (d.JolietRoot) {
    // The Joliet tree, when present, is the one Windows shows, so its names are checked and its
    // counts are kept.
    TreeWalk joliet(bytes, true, true, faults);
    survey.Sound = joliet.Walk(d.JolietRoot->first, d.JolietRoot->second);
    survey.Files = joliet.Files();
    survey.Folders = joliet.Folders();
    survey.DeclaredBytes = joliet.Declared();
  }
  // The ISO 9660 tree is always walked, for soundness and for Rock Ridge links, but its names are
  // checked only when there is no Joliet tree.
  TreeWalk primary(bytes, false, !d.JolietRoot, faults);
  // Walk is the left operand, so it runs even when the Joliet tree has already failed.
  survey.Sound = primary.Walk(d.PrimaryRoot, d.PrimaryRootSize) && survey.Sound;
  if (!d.JolietRoot) {
    survey.Files = primary.Files();
    survey.Folders = primary.Folders();
    survey.DeclaredBytes = primary.Declared();
  }
  // Summaries for the kinds seen more than kShownPerKind times are added last, after both walks.
  faults.Close();
  return survey;
}

}  // namespace qrvl::discvalidator

// Courses in memory for the validator's tests: files by the starter's names,
// JPEG files built byte by byte (the structure, not a picture), a decoder
// that answers as told, and a complete course to damage.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Checks.h"
#include "DiscFiles.h"
#include "LexiconTableWriter.h"
#include "bytes/ByteWriter.h"
#include "startup/ContentPaths.h"

namespace qrvl::discvalidator::test {

// Course files by the starter's names, as the maps below hold them.
inline std::string Path(std::string_view relative) { return std::string(relative); }
inline const std::string kTable = Path(startup::kLexiconTable);
inline const std::string kMemo =
    kTable.substr(0, kTable.rfind('.')) + ".DBT";  // the dBASE memo file the fixtures write
inline const std::string kUiText = Path(startup::kUiTextFile);

class MemoryDiscFiles : public DiscFiles {
 public:
  std::map<std::string, std::vector<uint8_t>> Files;
  std::set<std::string> Unreadable;         // there, but every read fails
  std::map<std::string, PathState> Others;  // no file: a folder, a pipe, behind an unreadable folder

  bool FileExists(const std::string& path) override { return Files.count(path) != 0; }
  PathState Examine(const std::string& path) override {
    if (auto it = Others.find(path); it != Others.end()) return it->second;
    return DiscFiles::Examine(path);
  }
  ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override {
    bytes.clear();
    auto it = Files.find(path);
    if (it == Files.end()) return ReadResult::Missing;
    if (Unreadable.count(path) != 0) return ReadResult::Unreadable;
    bytes = it->second;
    return ReadResult::Ok;
  }
  void Put(const std::string& path, std::string_view text) { Files[path] = {text.begin(), text.end()}; }
};

struct JpegSpec {
  int Width = 8;
  int Height = 8;
  uint8_t Frame = 0xC0;
  int Components = 1;
  int Scans = 1;
  bool End = true;
  size_t Trailing = 0;
};

inline void Put16(std::vector<uint8_t>& b, int v) { bytes::AppendBe16(b, static_cast<uint16_t>(v)); }

// Start marker, an APP0 and a quantisation table, the frame header, a
// Huffman table, the scans (with a stuffed byte and a restart marker in
// their data) and the end marker.
inline std::vector<uint8_t> Jpeg(const JpegSpec& s = {}) {
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
  b.insert(b.end(), 64, 0x10);
  b.insert(b.end(), {0xFF, s.Frame});
  Put16(b, 8 + 3 * s.Components);
  b.push_back(8);
  Put16(b, s.Height);
  Put16(b, s.Width);
  b.push_back(static_cast<uint8_t>(s.Components));
  for (int c = 0; c < s.Components; ++c) b.insert(b.end(), {static_cast<uint8_t>(c + 1), 0x11, 0x00});
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x05, 0x00, 0x01, 0x02});
  for (int i = 0; i < s.Scans; ++i) {
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    b.insert(b.end(), {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78, 0x9A});
  }
  if (s.End) b.insert(b.end(), {0xFF, 0xD9});
  b.insert(b.end(), s.Trailing, 0x55);
  return b;
}

inline std::vector<uint8_t> Jpeg(int width, int height) {
  JpegSpec s;
  s.Width = width;
  s.Height = height;
  return Jpeg(s);
}

// Answers every picture with its size, or fails the ones named.
class StubDecoder : public PictureDecoder {
 public:
  std::map<std::string, PictureSize> Sizes;
  std::string Fallback;  // error text for a path not in Sizes

  tools::Outcome<DecodedPicture> Decode(const std::string& path) override {
    auto it = Sizes.find(path);
    if (it == Sizes.end()) return tools::Fail(Fallback);
    return DecodedPicture{it->second.Width, it->second.Height};
  }
  std::string Description() const override { return "stub decoder"; }
};

// The lexicon entries of the course in memory: a word with media, one without.
inline std::vector<lexiconbuilder::LexiconEntry> Entries() {
  std::vector<lexiconbuilder::LexiconEntry> e(3);
  e[0] = {1, "huis", {"het huis", "the house", "la maison"}, "A,N", "wav", {1, 2, 3, 4}};
  e[1] = {2, "boom", {"de boom", "the tree", ""}, "N", "", {}};
  e[2] = {3, "kaas", {"de kaas", "cheese", "le fromage"}, "N", "jpg", std::vector<uint8_t>(700, 9)};
  return e;
}

inline void PutLexicon(MemoryDiscFiles& files, const std::vector<lexiconbuilder::LexiconEntry>& entries,
                       lexiconbuilder::MemoFormat format = lexiconbuilder::MemoFormat::DbaseIV) {
  const tools::Outcome<lexiconbuilder::TableFiles> table =
      lexiconbuilder::WriteLexiconTable(entries, format, {2025, 6, 30});
  if (!table) std::abort();
  files.Files[kTable] = table->Dbf;
  files.Files[kMemo] = table->Memo;
}

inline constexpr const char* kUiLines[18] = {"texts",
                                             "-",
                                             "-",
                                             "no browser",
                                             "install one",
                                             "save?",
                                             "not saved",
                                             "again?",
                                             "no page",
                                             "player open",
                                             "closing ends it",
                                             "close?",
                                             "no browser start",
                                             "already open",
                                             "use the browser",
                                             "Quorvel",
                                             "Yes",
                                             "No"};

inline std::string UiText(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines && i < 18; ++i) text += std::string(kUiLines[i]) + "\r\n";
  return text;
}

// A course the starter starts and serves from: the pictures in the sizes
// the default layout and the menu items want.
inline MemoryDiscFiles GoodCourse() {
  MemoryDiscFiles f;
  f.Files[Path(startup::kMainStartPicture)] = Jpeg(640, 480);
  f.Files[Path(startup::kMainPicture)] = Jpeg(640, 480);
  const std::pair<int, int> itemSizes[3] = {{120, 36}, {120, 36}, {96, 26}};
  for (size_t i = 0; i < 3; ++i) {
    f.Files[Path(kMenuItemPictures[i].OverPath)] = Jpeg(itemSizes[i].first, itemSizes[i].second);
    f.Files[Path(kMenuItemPictures[i].PressedPath)] = Jpeg(itemSizes[i].first, itemSizes[i].second);
  }
  f.Files[Path(startup::kAboutPicture)] = Jpeg(400, 300);
  for (std::string_view page : {startup::kHelpPage, startup::kTestStartPage, startup::kPracticeStartPage})
    f.Put(Path(page), "<html></html>");
  f.Put(kUiText, UiText(18));
  PutLexicon(f, Entries());
  return f;
}

}  // namespace qrvl::discvalidator::test

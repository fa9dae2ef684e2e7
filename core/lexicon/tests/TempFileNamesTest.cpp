/*
 * Tests the temp-name helpers against an existence predicate instead of a real disk. A std::set
 * stands for the files that exist. The tests cover how an extension is normalized, which folder
 * the names go in, the first free ~tempoN number for an extension, the cap on how many names are
 * tried, and whether a path lies strictly inside a folder.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lexicon/TempFileNames.h"

using namespace qrvl::lexicon;

namespace {

// The lambda keeps a reference to the set, so the set must outlive every call; each test keeps it
// as a local for all of its checks.
auto In(const std::set<std::string>& files) {
  return [&files](const std::string& name) { return files.count(name) > 0; };
}

}  // namespace

TEST(TempFileNames, ExtensionIsNormalized) {
  struct Case {
    const char* ext;
    const char* normalized;
  };
  // Surrounding whitespace is trimmed and a dot is added only when missing. An empty or blank
  // extension becomes ".tmp", while inner spaces and an existing double dot are kept.
  const Case cases[] = {{"mp3", ".mp3"}, {".mp3", ".mp3"},          {" mp3\t", ".mp3"}, {"", ".tmp"},
                        {"   ", ".tmp"}, {"QRVL_REP", ".QRVL_REP"}, {"..x", "..x"},     {"a b", ".a b"}};
  for (const Case& c : cases) EXPECT_EQ(NormalizeTempExtension(c.ext), c.normalized) << c.ext;
}

TEST(TempFileNames, FolderOfTheNames) {
  const std::set<std::string> folders = {"C:\\TEMP\\Quorvel"};
  // The Quorvel subfolder is used only when the predicate reports it as existing; otherwise the
  // base folder is returned unchanged. An empty or blank base falls back to "C:/".
  EXPECT_EQ(TempNameFolder("C:\\TEMP\\", In(folders)), "C:\\TEMP\\Quorvel\\");
  EXPECT_EQ(TempNameFolder("D:\\T\\", In(folders)), "D:\\T\\");  // never created here
  EXPECT_EQ(TempNameFolder("", In(folders)), "C:/");
  EXPECT_EQ(TempNameFolder(" \t", In(folders)), "C:/");
}

TEST(TempFileNames, FirstFreeNumberPerExtension) {
  const std::set<std::string> files = {"C:\\T\\~tempo0.mp3", "C:\\T\\~tempo1.mp3", "C:\\T\\~tempo3.mp3",
                                       "C:\\T\\~tempo0.tmp"};
  struct Case {
    const char* ext;
    const char* name;
  };
  // Numbers are counted per extension. With mp3 0, 1 and 3 taken, the first gap, 2, is chosen;
  // with tmp 0 taken, 1 is chosen. An extension with no files starts at 0.
  const Case cases[] = {{"mp3", "C:\\T\\~tempo2.mp3"},
                        {".mp3", "C:\\T\\~tempo2.mp3"},
                        {"jpg", "C:\\T\\~tempo0.jpg"},
                        {"", "C:\\T\\~tempo1.tmp"},
                        {"QRVL_REP", "C:\\T\\~tempo0.QRVL_REP"}};
  for (const Case& c : cases) EXPECT_EQ(MakeTempFileName("C:\\T\\", c.ext, In(files)), c.name) << c.ext;
  EXPECT_EQ(MakeTempFileName("C:/", "", In(files)), "C:/~tempo0.tmp");
}

TEST(TempFileNames, GivesUpInsteadOfSearchingForever) {
  int asked = 0;
  // A predicate that says every name exists makes the search stop after exactly kMaxTempNames
  // checks and return "".
  const std::string name = MakeTempFileName("C:\\T\\", "mp3", [&](const std::string&) {
    ++asked;
    return true;
  });
  EXPECT_EQ(name, "");
  EXPECT_EQ(asked, kMaxTempNames);
}

TEST(TempFileNames, IsInsideFolder) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"C:\\Temp\\Quorvel\\~tempo0.mp3", "C:\\Temp\\Quorvel", true},
      {"C:\\Temp\\Quorvel\\~tempo0.mp3", "C:\\Temp\\Quorvel\\", true},
      {"c:/temp/QUORVEL/sub/x.mp3", "C:\\Temp\\Quorvel", true},
      {"C:\\Temp\\Quorvel", "C:\\Temp\\Quorvel", false},  // the folder itself
      {"C:\\Temp\\Quorvel\\", "C:\\Temp\\Quorvel", false},
      {"C:\\Temp\\QuorvelX\\a.mp3", "C:\\Temp\\Quorvel", false},  // a longer name, not a sub-folder
      {"C:\\Temp\\a.mp3", "C:\\Temp\\Quorvel", false},
      {"C:\\Windows\\win.ini", "C:\\Temp\\Quorvel", false},
      {"D:\\Temp\\Quorvel\\a.mp3", "C:\\Temp\\Quorvel", false},
      {"C:\\Temp\\Quorvel\\a.mp3", "", false},          // no folder holds nothing
      {"C:\\TEMP\\\xc9T\\a", "C:\\Temp\\\xe9t", true},  // ANSI letters compare without case
  };
  for (const Case& c : cases) EXPECT_EQ(IsInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

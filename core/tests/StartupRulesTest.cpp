/*
 * Checks the startup rules against a fake file tree: the content check asks for every required
 * file, calls a tree complete only with all of them, and calls it test-only when just the practice
 * start page is missing. Disc labels are matched without case, program paths split into content
 * root and drive, and the error and drive-dialog texts are picked by language number.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "startup/StartupRules.h"

using namespace qrvl::startup;

namespace {

// A content tree as a set of existing paths.
struct FakeTree {
  // Exists hands out a lambda holding this, so the tree must outlive every call of it.
  std::set<std::string> files;
  std::function<bool(const std::string&)> Exists() const {
    return [this](const std::string& p) { return files.count(p) != 0; };
  }
};

// Root and relative name are joined with nothing between them, and the checker must ask for
// exactly these strings to find them.
FakeTree CompleteTree(const std::string& root, bool withPractice) {
  FakeTree t;
  for (std::string_view rel : kRequiredContentFiles) t.files.insert(root + std::string(rel));
  if (withPractice) t.files.insert(root + std::string(kPracticeStartPage));
  return t;
}

}  // namespace

TEST(ContentCheck, CompleteTreeWithPractice) {
  const FakeTree t = CompleteTree("D:", true);
  const ContentCheck c = CheckContentFiles("D:", t.Exists());
  EXPECT_TRUE(c.Complete);
  EXPECT_FALSE(c.TestOnly);
}

TEST(ContentCheck, MissingPracticePageMeansTestOnly) {
  const FakeTree t = CompleteTree("C:\\Course", false);
  const ContentCheck c = CheckContentFiles("C:\\Course", t.Exists());
  EXPECT_TRUE(c.Complete);
  EXPECT_TRUE(c.TestOnly);
}

// Each of the eleven files is removed in turn, with and without the practice page; asked records
// every probe, and eleven probes show that no file is skipped after a miss and the practice page
// is not probed once the tree is incomplete.
TEST(ContentCheck, EachRequiredFileMissingInTurn) {
  ASSERT_EQ(kRequiredContentFiles.size(), 11u);
  for (std::string_view rel : kRequiredContentFiles) {
    for (bool practice : {true, false}) {
      FakeTree t = CompleteTree("R:", practice);
      t.files.erase("R:" + std::string(rel));
      std::vector<std::string> asked;
      const ContentCheck c = CheckContentFiles("R:", [&](const std::string& p) {
        asked.push_back(p);
        return t.files.count(p) != 0;
      });
      EXPECT_FALSE(c.Complete) << rel;
      EXPECT_FALSE(c.TestOnly) << rel << ": only a complete tree can be test-only";
      // All eleven are looked at, also after the missing one.
      EXPECT_EQ(asked.size(), 11u) << rel;
    }
  }
}

TEST(ContentCheck, UiTextFileIsNotRequired) {
  const FakeTree t = CompleteTree("D:", true);
  // The tree lacks the user text file, yet counts as complete.
  EXPECT_EQ(t.files.count("D:" + std::string(kUiTextFile)), 0u);
  EXPECT_TRUE(CheckContentFiles("D:", t.Exists()).Complete);
}

TEST(CdLabels, AcceptedLabelTest) {
  struct Case {
    const char* label;
    bool accepted;
  };
  const Case cases[] = {
      {"QV_FRANS1", true},   {"qv_frans1", true}, {"Qv_Demo", true}, {"QV_SAMPLER", true}, {"QV_FRANS1 ", false},
      {" QV_FRANS1", false}, {"QV_FRANS", false}, {"", false},       {"OTHERDISC", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptedCdLabel(c.label), c.accepted) << c.label;
}

// A label only counts with a drive of letter and colon; a share path or a bare letter is refused
// whatever the label.
TEST(CdLabels, KnownCdNeedsADriveLetterAndAReadableLabel) {
  EXPECT_TRUE(IsKnownCdLabelResult("r:", std::string("qv_frans1")));
  EXPECT_FALSE(IsKnownCdLabelResult("r:", std::string("OTHERDISC")));
  // No disc in the drive: the label cannot be read, and the disc is simply unknown.
  EXPECT_FALSE(IsKnownCdLabelResult("r:", std::nullopt));
  EXPECT_FALSE(IsKnownCdLabelResult("\\\\srv\\share", std::string("QV_FRANS1")));
  EXPECT_FALSE(IsKnownCdLabelResult("r", std::string("QV_FRANS1")));
}

TEST(ProgramPaths, ContentRootAndDrive) {
  struct Case {
    const char* exe;
    const char* root;
    const char* drive;
  };
  // The root is the program's folder without the trailing backslash; the drive is letter and
  // colon, or server and share for a network path; a bare file name gives empty strings for both.
  const Case cases[] = {
      {"D:\\Start.exe", "D:", "D:"},
      {"C:\\Course\\Start.exe", "C:\\Course", "C:"},
      {"C:\\Course\\sub\\Start.exe", "C:\\Course\\sub", "C:"},
      {"\\\\server\\share\\Start.exe", "\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\dir\\Start.exe", "\\\\server\\share\\dir", "\\\\server\\share"},
      {"Start.exe", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContentRootOfProgram(c.exe), c.root) << c.exe;
    EXPECT_EQ(DrivePartOfPath(c.exe), c.drive) << c.exe;
  }
}

TEST(StartupTexts, DutchOnlyForLanguage19) {
  for (int id : {19}) {
    EXPECT_EQ(MissingContentTexts(id).Caption, L"Fout...");
    EXPECT_EQ(MissingContentTexts(id).Message, L"Bestand bestaat niet !");
    EXPECT_EQ(DriveDialogTexts(id).Caption, L"Selecteer...");
    EXPECT_EQ(DriveDialogTexts(id).Label, L"Selecteer CD-ROM drive:");
    EXPECT_EQ(DriveDialogTexts(id).Cancel, L"Annuleer");
    EXPECT_EQ(DriveDialogTexts(id).Ok, L"OK");
  }
  // 0x13 + 0x100 is 275, whose low byte is 19, yet it gets English, so the whole number is
  // compared.
  for (int id : {9, 7, 12, 0, 0x13 + 0x100}) {  // English, German, French, neutral, junk
    EXPECT_EQ(MissingContentTexts(id).Caption, L"Error...") << id;
    EXPECT_EQ(MissingContentTexts(id).Message, L"File doesn't exist !") << id;
    EXPECT_EQ(DriveDialogTexts(id).Caption, L"Select...") << id;
    EXPECT_EQ(DriveDialogTexts(id).Label, L"Select CD-ROM drive:") << id;
    EXPECT_EQ(DriveDialogTexts(id).Cancel, L"Cancel") << id;
  }
}

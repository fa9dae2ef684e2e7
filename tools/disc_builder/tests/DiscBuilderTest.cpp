// The disc builder's own rules: the volume label, and what goes on the disc
// from a course folder on this system's file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Autorun.h"
#include "DiscLabel.h"
#include "DiscLayout.h"
#include "HostProgram.h"
#include "IsoImage.h"

using namespace qrvl;
using namespace qrvl::discbuilder;
namespace dv = qrvl::discvalidator;
namespace fs = std::filesystem;

namespace {

// Tests for the disc builder's label checks, for the disc layout it builds from a course folder,
// and for how it writes image time stamps. The label tests call CheckDiscLabel and
// CheckLabelForStarter directly with tables of cases. The CourseFolder tests build a course on the
// real file system inside a scratch folder, then check what DiscLayout lists, finds, reads and
// reports. Lines gathers the findings of one severity into text so that a single failure message
// can show them all. WriteText makes any missing parent folders first, so one call can place a
// file deep inside the course.
std::string Lines(const dv::Findings& f, dv::Severity level) {
  std::string out;
  for (const dv::Finding& x : f.List())
    if (x.Level == level) out += x.Text + "\n";
  return out;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Written in binary mode so that "\r\n" reaches the file exactly as given.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// An accepted case checks both the label that goes on the disc and whether it was upper-cased:
// "qv_Frans1" becomes "QV_FRANS1" with UpperCased true. A rejected case only needs its error text
// to appear somewhere in the message. That is why a short fragment such as "holds \"-\"" is
// enough, and why a tab shows up as \x09 and a non-ASCII name is reported by its first byte, 0xC3.
TEST(DiscLabel, WhatWindowsCanShowAsGiven) {
  struct Case {
    const char* given;
    const char* label;  // as it goes on the disc
    bool upperCased;
    const char* error;  // empty: accepted
  } cases[] = {
      {"QV_FRANS1", "QV_FRANS1", false, ""},
      {"qv_Frans1", "QV_FRANS1", true, ""},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", false, ""},
      {"0123456789_Z", "0123456789_Z", false, ""},
      {"ABCDEFGHIJKLMNOPQ", "", false, "the label \"ABCDEFGHIJKLMNOPQ\" has 17 characters: Windows shows at most 16"},
      {"", "", false, "the label is empty"},
      {"QV FRANS", "", false, "the label \"QV FRANS\" holds \" \": a label is made of A to Z, 0 to 9 and \"_\""},
      {"QV-DEMO", "", false, "holds \"-\""},
      {"QV.DEMO", "", false, "holds \".\""},
      {"QV\tDEMO", "", false, "the label \"QV\\x09DEMO\" holds the byte 0x09"},
      {"ESPA\xC3\x91OL", "", false, "holds the byte 0xC3"},
  };
  for (const Case& c : cases) {
    const tools::Outcome<DiscLabel> l = CheckDiscLabel(c.given);
    // Tests the first character, so an empty error string means the case should be accepted.
    if (*c.error == '\0') {
      // ASSERT rather than EXPECT, because the lines below dereference the outcome and need a
      // value.
      ASSERT_TRUE(l) << c.given << ": " << l.Message();
      EXPECT_EQ(l->Label, c.label) << c.given;
      EXPECT_EQ(l->UpperCased, c.upperCased) << c.given;
    } else {
      EXPECT_FALSE(l) << c.given;
      EXPECT_NE(l.Message().find(c.error), std::string::npos) << c.given << ": " << l.Message();
    }
  }
}

// Each label yields exactly one finding. A known label gives an Info naming its row. An accepted
// label with no row of its own, or a label that is not accepted, gives a Warning that falls back
// to row 0.
TEST(DiscLabel, TheProfileRowTheDiscGets) {
  struct Case {
    const char* label;
    dv::Severity level;
    const char* text;
  } cases[] = {
      {"QV_FRANS1", dv::Severity::Info,
       "the label \"QV_FRANS1\" selects layout profile row 3, title \"Quorvel CD-Start\""},
      {"QV_ITAL_B", dv::Severity::Info,
       "the label \"QV_ITAL_B\" selects layout profile row 6, title \"Quorvel Italiano\""},
      {"QV_DEMO", dv::Severity::Warning,
       "the label \"QV_DEMO\" is accepted but has no layout row of its own: the disc gets the default layout profile "
       "row 0, title \"Quorvel\""},
      {"OTHERDISC", dv::Severity::Warning,
       "the label \"OTHERDISC\" is not an accepted label: the starter takes the disc for an unknown disc, layout "
       "profile row 0, title \"Quorvel\""},
  };
  for (const Case& c : cases) {
    dv::Findings out;
    CheckLabelForStarter(c.label, out);
    ASSERT_EQ(out.List().size(), 1u) << c.label;
    EXPECT_EQ(out.List()[0].Level, c.level) << c.label;
    EXPECT_EQ(out.List()[0].Text, c.text) << c.label;
  }
}

class CourseFolder : public ::testing::Test {
 protected:
  tools::ScratchFolder scratch_;
  fs::path Course() const { return scratch_.Path() / "course"; }
};

// The course has its own old starter spelled "start.EXE". Put for the disc starter replaces it
// because names match whatever their case, and it reports the replaced disc path. Paths lists
// files only, in byte order, so upper-case names sort first. The empty folder is missing from
// Paths but still present as an entry.
TEST_F(CourseFolder, TheCourseAsItStandsWithTheRootFilesInPlaceOfItsOwn) {
  WriteText(Course() / "UI" / "texts" / "UI.txt", "texts\r\n");
  WriteText(Course() / "start.EXE", "the course's old starter");
  WriteText(Course() / "help" / "help.html", "<html></html>");
  fs::create_directories(Course() / "empty");
  fs::create_symlink(Course() / "help" / "help.html", Course() / "linked.html");
  WriteText(scratch_.Path() / "Start.exe", "the release build");
  WriteText(scratch_.Path() / "installer.exe", "the installer");

  DiscLayout layout;
  dv::Findings out;
  ASSERT_TRUE(layout.AddCourse(Course(), out));
  // A course with nothing wrong in it yields no findings at all, not even Info.
  EXPECT_TRUE(out.List().empty()) << Lines(out, dv::Severity::Warning);
  std::string replaced;
  layout.Put(dv::kDiscStarter, scratch_.Path() / "Start.exe", &replaced);
  EXPECT_EQ(replaced, "\\start.EXE");
  layout.Put(dv::kDiscInstaller, scratch_.Path() / "installer.exe", &replaced);

  EXPECT_EQ(layout.Paths(), (dv::DiscPaths{"\\QuorvelPlayerInstaller.exe", "\\Start.exe", "\\UI\\texts\\UI.txt",
                                           "\\help\\help.html", "\\linked.html"}));
  // Found as Windows finds names; read as the disc will hold them.
  EXPECT_EQ(layout.Find("\\ui\\TEXTS\\ui.txt"), "\\UI\\texts\\UI.txt");
  // Find answers for files only, so a folder, even one kept on the disc, gives nothing.
  EXPECT_EQ(layout.Find("\\empty"), std::nullopt);
  std::vector<uint8_t> bytes;
  // Reading by the upper-case name returns the release build's bytes, which shows that Put's
  // source replaced the course's own file.
  ASSERT_EQ(layout.Read("\\START.EXE", bytes), dv::ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the release build");
  ASSERT_EQ(layout.Read("\\linked.html", bytes), dv::ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<html></html>");
  EXPECT_EQ(layout.Read("\\nothing.txt", bytes), dv::ReadResult::Missing);

  bool emptyFolderKept = false;
  for (const DiscEntry& e : layout.Entries()) {
    if (e.DiscPath == "\\empty") emptyFolderKept = e.EmptyFolder;
    // A link goes on the disc as the file it points at.
    if (e.DiscPath == "\\linked.html") {
      EXPECT_EQ(e.Source, fs::canonical(Course() / "help" / "help.html"));
    }
  }
  EXPECT_TRUE(emptyFolderKept);
}

// Names that Windows cannot hold (a backslash, a line break) are errors, while a broken link, a
// link to a folder and a pipe are warnings. Either way the entry is left out and AddCourse still
// succeeds, so only help.html remains.
TEST_F(CourseFolder, WhatCannotGoOnADiscIsLeftOutAndSaid) {
  WriteText(Course() / "help" / "help.html", "<html></html>");
  WriteText(Course() / "back\\slash.html", "x");
  WriteText(Course() / "line\nbreak" / "page.html", "x");
  fs::create_symlink(Course() / "nowhere", Course() / "broken.html");
  fs::create_directory_symlink(Course() / "help", Course() / "help-link");
  // mkfifo needs a POSIX system; the test fails there if no pipe can be made.
  ASSERT_EQ(::mkfifo((Course() / "pipe").c_str(), 0600), 0);

  DiscLayout layout;
  dv::Findings out;
  ASSERT_TRUE(layout.AddCourse(Course(), out));
  EXPECT_EQ(layout.Paths(), dv::DiscPaths{"\\help\\help.html"});
  const std::string errors = Lines(out, dv::Severity::Error), warnings = Lines(out, dv::Severity::Warning);
  EXPECT_NE(errors.find("back\\slash.html cannot go on the disc: a backslash separates folders on Windows"),
            std::string::npos)
      << errors;
  // The line break in the folder name is written as \x0A in the message.
  EXPECT_NE(errors.find("line\\x0Abreak cannot go on the disc: a line break cannot stand in a name on Windows"),
            std::string::npos)
      << errors;
  EXPECT_NE(warnings.find("\\broken.html is not a file (a broken link or a special file): left out"), std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("\\pipe is not a file"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("\\help-link is a link to a folder: left out"), std::string::npos) << warnings;
}

// The same layout and findings are used twice: first with no folder at all, then with a plain file
// written at the course's path.
TEST_F(CourseFolder, AFolderThatIsNotThereOrNoFolder) {
  DiscLayout layout;
  dv::Findings out;
  EXPECT_EQ(layout.AddCourse(Course(), out).Message(), "there is no such folder");
  WriteText(Course(), "a file");
  EXPECT_EQ(layout.AddCourse(Course(), out).Message(), "it is not a folder");
}

// Seconds since 1970 become UTC year, month, day, hour, minute and second, followed by two zero
// digits, 16 digits in all. For example, 0 gives 1970-01-01 00:00:00, and 32503679999 gives
// 2999-12-31 23:59:59.
TEST(IsoImage, TimeStampsInTheFormXorrisoTakes) {
  EXPECT_EQ(IsoImage::TimeString(0), "1970010100000000");
  EXPECT_EQ(IsoImage::TimeString(1700000000), "2023111422132000");
  EXPECT_EQ(IsoImage::TimeString(32503679999), "2999123123595900");
}

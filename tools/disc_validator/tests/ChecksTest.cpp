/*
 * Runs the validator's checks against courses held in memory and reads the findings back as text,
 * one severity at a time. Most tests start from GoodCourse or a hand-built subject, damage one
 * thing, then run a single check or the whole ValidateDisc. Table-driven tests go through
 * ExpectFindingsOfChanges, so each case works on its own copy and cases cannot leak into one
 * another. Expected texts are parts of lines matched with Has, not whole lines. The UiTextScan
 * test compares the streaming scan with menu::UiTextTable::Parse at every place the input can be
 * cut in two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "DiscValidator.h"
#include "FindingsText.h"
#include "JpegStructure.h"
#include "TestCourse.h"
#include "UiTextScan.h"
#include "dbase/DbfTable.h"
#include "dbase/testing/DbaseFixture.h"
#include "menu/ProductConfig.h"
#include "menu/UiTextTable.h"
#include "text/AnsiText.h"
#include "startup/StartupRules.h"

using namespace qrvl;
using namespace qrvl::discvalidator;
using namespace qrvl::discvalidator::test;

namespace {

// Each helper joins the findings of one severity, one per line, so a test can search them with Has
// and print them whole when an expectation fails.
std::string Errors(const Findings& f) { return Lines(f, Severity::Error); }
std::string Warnings(const Findings& f) { return Lines(f, Severity::Warning); }
std::string Infos(const Findings& f) { return Lines(f, Severity::Info); }

// Writes `value`, padded with blanks, over a field of a record in a table's bytes.
void PatchField(std::vector<uint8_t>& dbf, size_t record, std::string_view field, std::string value) {
  // The table is opened only to learn the header length, the record length and the field's offset.
  // The write then starts at HeaderLength + record * RecordLength + Offset, so record 2 begins two
  // record lengths past the header.
  dbase::DbfTable table;
  // An ASSERT in this void helper returns from the helper only, so a failed open leaves the bytes
  // untouched while the calling test goes on.
  ASSERT_EQ(dbase::DbfTable::Open(dbf, table), dbase::DbaseError::None);
  const dbase::DbfField* f = table.FindField(field);
  ASSERT_NE(f, nullptr) << field;
  // Pads with blanks up to the field's width, or truncates to it, so the copy always fills the
  // whole field and stops at its end. For example, "ab" written to a field of width 5 becomes "ab"
  // followed by three blanks.
  value.resize(f->Width, ' ');
  std::copy(
      value.begin(), value.end(),
      dbf.begin() + static_cast<std::ptrdiff_t>(table.HeaderLength() + record * table.RecordLength() + f->Offset));
}

// A default VolumeInfo stands for a label that is not known. The layout-profile test expects this
// to choose the default profile and to ask for --label.
VolumeInfo NoLabel() { return {}; }

}  // namespace

// First runs the structural pass with no decoder, then a decoded pass whose stub answers each
// picture with the size read from its own bytes.
TEST(DiscValidator, ACompleteCourseIsGoodWithOrWithoutADecoder) {
  MemoryDiscFiles files = GoodCourse();
  const DiscReport structural = ValidateDisc(files, nullptr, NoLabel());
  EXPECT_TRUE(structural.Found.Good()) << Errors(structural.Found);
  EXPECT_EQ(Warnings(structural.Found), "");
  EXPECT_FALSE(structural.StarterRefuses);
  EXPECT_TRUE(Has(Infos(structural.Found), "structural check")) << Infos(structural.Found);

  StubDecoder decoder;
  // Only files whose JPEG structure is sound get a size. The pages, the UI text and the table are
  // not sound JPEGs, so they never enter Sizes.
  for (const auto& [path, bytes] : files.Files) {
    const JpegStructure s = CheckJpegStructure(bytes);
    if (s.Sound) decoder.Sizes[path] = {s.Width, s.Height};
  }
  const DiscReport decoded = ValidateDisc(files, &decoder, NoLabel());
  EXPECT_TRUE(decoded.Found.Good()) << Errors(decoded.Found);
  EXPECT_EQ(Warnings(decoded.Found), "");
  EXPECT_TRUE(Has(Infos(decoded.Found), "pictures: stub decoder"));
}

TEST(DiscValidator, EveryMissingRequiredFileIsNamed) {
  // Each required file is removed from a fresh good course, so exactly one file is missing per
  // round and the finding can only come from that file.
  for (std::string_view rel : startup::kRequiredContentFiles) {
    MemoryDiscFiles files = GoodCourse();
    files.Files.erase(std::string(rel));
    const DiscReport r = ValidateDisc(files, nullptr, NoLabel());
    EXPECT_TRUE(r.StarterRefuses) << rel;
    EXPECT_TRUE(Has(Errors(r.Found), "required file " + std::string(rel) + " is missing")) << Errors(r.Found);
    // A single missing required file is enough for the summary to say the starter refuses this
    // folder.
    EXPECT_TRUE(Has(SummaryLine(r.Found, r.StarterRefuses), "the starter will not start from this folder"));
  }
  // All are tested, also after a missing one.
  MemoryDiscFiles files = GoodCourse();
  // Two files in different folders are removed at once to show that checking goes on past the
  // first missing file.
  files.Files.erase(Path(startup::kMainPicture));
  files.Files.erase(Path(startup::kHelpPage));
  const std::string errors = Errors(ValidateDisc(files, nullptr, NoLabel()).Found);
  // The doubled backslashes in the source stand for one backslash each, matching the starter's
  // path style.
  EXPECT_TRUE(Has(errors, "\\UI\\images\\Main.jpg is missing") && Has(errors, "\\help\\help.html is missing"))
      << errors;
}

// A required file that is there but not as a file is named for what it is;
// a folder that cannot be read is one finding, not one per file in it.
TEST(DiscValidator, WhatStandsWhereARequiredFileShouldBeIsNamed) {
  MemoryDiscFiles files = GoodCourse();
  const std::string main = Path(startup::kMainPicture), help = Path(startup::kHelpPage);
  files.Files.erase(main);
  files.Files.erase(help);
  // MemoryDiscFiles::Examine looks in Others before anything else, so the help page's path now
  // reports a folder instead of a missing file.
  files.Others[help] = PathState{PathState::Folder, ""};
  std::vector<std::string> images;
  for (std::string_view rel : startup::kRequiredContentFiles) {
    if (rel.starts_with("\\UI\\images\\")) images.emplace_back(rel);
  }
  // At least two pictures are needed, so the grouped finding with its count and list can be told
  // apart from a per-file one.
  ASSERT_GE(images.size(), 2u);
  const std::string blocked = "the folder \\UI\\images cannot be read: Permission denied";
  for (const std::string& image : images) {
    files.Files.erase(image);
    // Every image gets the same reason. The check should then write one finding that gives the
    // reason, the count and the first image, not one "is missing" line per image.
    files.Others[image] = PathState{PathState::Unreachable, blocked};
  }
  const DiscReport r = ValidateDisc(files, nullptr, NoLabel());
  const std::string errors = Errors(r.Found);
  EXPECT_TRUE(Has(errors, "required file " + help + " is a folder, not a file\n")) << errors;
  EXPECT_TRUE(Has(errors, blocked + ": " + std::to_string(images.size()) + " required files (" + images[0] + ", "))
      << errors;
  EXPECT_FALSE(Has(errors, images[0] + " is missing")) << errors;
  EXPECT_TRUE(r.StarterRefuses);
}

// CheckRequiredFiles is called on its own here. A missing practice page still returns true and
// leaves the findings good, but it sets testOnly and says so in an info line.
TEST(DiscValidator, AMissingPracticePageMakesATestOnlyCourse) {
  MemoryDiscFiles files = GoodCourse();
  files.Files.erase(Path(startup::kPracticeStartPage));
  bool testOnly = false;
  Findings f;
  EXPECT_TRUE(CheckRequiredFiles(files, testOnly, f));
  EXPECT_TRUE(testOnly);
  EXPECT_TRUE(f.Good());
  EXPECT_TRUE(Has(Infos(f), "test-only"));
}

TEST(UiTextsCheck, LinesTheStarterReads) {
  using Case = ChangeCase<MemoryDiscFiles>;
  // text(t) builds a change that writes t as the UI text file. other(state) removes the file and
  // makes Examine report state for its path instead.
  const auto text = [](std::string t) { return [t](MemoryDiscFiles& f) { f.Put(kUiText, t); }; };
  const auto other = [](PathState state) {
    return [state](MemoryDiscFiles& f) {
      f.Files.erase(kUiText);
      f.Others[kUiText] = state;
    };
  };
  std::string emptyLine5 = UiText(18);
  emptyLine5.replace(emptyLine5.find("save?"), 5, "   ");
  // Every LF becomes CR, so "texts\r\n" turns into "texts\r\r". The unique call then folds each CR
  // pair into one, leaving "texts\r": one CR per line end.
  std::string crOnly = UiText(18);
  std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
  crOnly.erase(std::unique(crOnly.begin(), crOnly.end(), [](char a, char b) { return a == '\r' && b == '\r'; }),
               crOnly.end());
  std::string nul = UiText(18);
  nul[nul.find("no page")] = '\0';
  const Case cases[] = {
      {"all 18 lines", text(UiText(18)), "", ""},
      {"more lines", text(UiText(18) + "extra\r\n"), "", ""},
      {"no break after the last line", text(UiText(18).substr(0, UiText(18).size() - 2)), "", ""},
      {"CR line ends", text(crOnly), "", ""},
      {"17 lines", text(UiText(17)), "line 17 will be empty (17: the no button", ""},
      {"15 lines", text(UiText(15)), "lines 15 to 17 will be empty (15: the caption", ""},
      {"3 lines", text(UiText(3)), "lines 3 to 17 will be empty", ""},
      {"empty file", text(""), "lines 3 to 17 will be empty", ""},
      {"a blank line read", text(emptyLine5), "", "line 5 is empty: the question whether to save the report"},
      {"a zero byte", text(nul), "lines 8 to 17 will be empty", "zero byte at byte"},
      {"missing", [](MemoryDiscFiles& f) { f.Files.erase(kUiText); }, "UI.txt is missing", ""},
      {"unreadable", [](MemoryDiscFiles& f) { f.Unreadable.insert(kUiText); }, "UI.txt cannot be read", ""},
      {"a folder", other(PathState{PathState::Folder, ""}), "UI.txt is a folder, not a file: the starter shows", ""},
      {"a pipe", other(PathState{PathState::NotAFile, ""}), "UI.txt is no file but a device, pipe or socket", ""},
      {"behind a loop", other(PathState{PathState::Unreachable, "the folder \\UI cannot be read: Too many levels"}),
       "UI.txt cannot be reached: the folder \\UI cannot be read: Too many levels", ""},
  };
  // The UI text check reads nothing of the case beyond its change, so the case parameter goes
  // unused.
  ExpectFindingsOfChanges(cases, GoodCourse(),
                          [](MemoryDiscFiles& files, const Case&, Findings& f) { CheckUiTexts(files, f); });
}

// The scan keeps only what the checks need, piece by piece; it counts lines
// exactly as the starter's table does, however the file is cut into pieces.
TEST(UiTextScan, CountsLinesAsTheStartersTableDoes) {
  // The texts with a NUL are std::string literals: a plain one would end at it.
  using namespace std::string_literals;
  // The texts cover every line end (CR, LF, CRLF, LF CR), blank and whitespace-only lines, and
  // zero bytes placed first and in the middle.
  std::vector<std::string> texts = {"",      "\r",           "\n",       "\r\n",   "a",        "a\r",
                                    "a\r\n", "a\n\r",        "\r\r\n",   "\n\n",   " \t\r\nb", "x\0y\r\nz"s,
                                    "\0"s,   "a\rb\nc\r\nd", UiText(18), UiText(3)};
  std::string mixed;
  // Each of the 300 pieces is i % 5 blanks followed by character i % 5 of "\r\n\r \n". For i = 0
  // this gives "\r", for i = 1 " \n", and for i = 3 "   " plus one more blank with no line end.
  for (int i = 0; i < 300; ++i) mixed += std::string(static_cast<size_t>(i % 5), ' ') + "\r\n\r \n"[i % 5];
  texts.push_back(mixed);
  for (const std::string& t : texts) {
    const std::vector<uint8_t> bytes(t.begin(), t.end());
    const menu::UiTextTable table = menu::UiTextTable::Parse(bytes);
    // Cuts run from 0 to the full size inclusive, so an empty first or second piece is fed too.
    // This includes cuts that fall between the CR and LF of a line end.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      UiTextScan scan;
      scan.Feed(std::span<const uint8_t>(bytes).first(cut));
      scan.Feed(std::span<const uint8_t>(bytes).subspan(cut));
      scan.Finish();
      // A failed ASSERT ends the whole test at the first count that differs, with the text and the
      // cut printed.
      ASSERT_EQ(scan.LineCount(), table.Count()) << testing::PrintToString(t) << " cut at " << cut;
      EXPECT_EQ(scan.Size(), bytes.size());
      // ZeroAt must be set exactly when the bytes hold a zero somewhere, wherever it lies.
      const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
      EXPECT_EQ(scan.ZeroAt().has_value(), zero != bytes.end());
      // Only the first kKeptLines lines are compared. A line that is blank after Trim counts as
      // holding no text.
      for (int n = 0; n < UiTextScan::kKeptLines; ++n) {
        EXPECT_EQ(scan.HasText(n), !text::Trim(table.Text(n)).empty()) << testing::PrintToString(t) << " line " << n;
      }
    }
  }
}

TEST(LayoutProfileCheck, TheVolumeLabelChoosesTheProfile) {
  const auto rows = menu::LayoutProfileRows();
  struct Case {
    const char* what;
    VolumeInfo volume;
    const menu::LayoutProfile* profile;
    bool testOnly;
    const char* info;
    const char* warning;
  };
  // cd(label) gives a volume with the label and the second member set to true. The "not on a
  // CD-ROM" case sets that member to false and expects a finding that the disc is not on a CD-ROM
  // drive.
  const auto cd = [](const char* label) { return VolumeInfo{std::string(label), true, "test", ""}; };
  // The messages count rows from 1 while rows[] counts from 0, so "row 3" is rows[2]. Labels match
  // regardless of case, but a trailing blank is not trimmed: that label gets the default profile,
  // "row 0" and a warning.
  const Case cases[] = {
      {"label not known", NoLabel(), &menu::DefaultLayoutProfile(), false, "give the disc's label with --label", ""},
      {"row 3", cd("QV_FRANS1"), &rows[2], false, "layout profile row 3, title \"Quorvel CD-Start\"", ""},
      {"lower case", cd("qv_frans1"), &rows[2], false, "layout profile row 3", ""},
      {"second label of a row", cd("QV_ITAL_B"), &rows[5], false, "row 6, title \"Quorvel Italiano\"", ""},
      {"test-only row", cd("QV_TOETSDE"), &rows[0], true, "test-only", ""},
      {"accepted, no row", cd("QV_DEMO"), &menu::DefaultLayoutProfile(), false, "without a layout of its own", ""},
      {"other disc", cd("OTHERDISC"), &menu::DefaultLayoutProfile(), false, "not one of the accepted", ""},
      {"trailing blank", cd("QV_FRANS1 "), &menu::DefaultLayoutProfile(), false, "row 0", "blanks around it"},
      {"not on a CD-ROM", VolumeInfo{std::string("QV_FRANS1"), false, "test", ""}, &menu::DefaultLayoutProfile(), false,
       "not on a CD-ROM drive", ""},
  };
  for (const Case& c : cases) {
    Findings f;
    bool testOnly = false;
    // The returned profile is compared by address, so the case checks which object comes back, not
    // whether two objects are equal.
    const menu::LayoutProfile& p = CheckLayoutProfile(c.volume, testOnly, f);
    EXPECT_EQ(&p, c.profile) << c.what;
    EXPECT_EQ(testOnly, c.testOnly) << c.what;
    EXPECT_TRUE(Has(Infos(f), c.info)) << c.what << ":\n" << Infos(f);
    EXPECT_TRUE(*c.warning ? Has(Warnings(f), c.warning) : Warnings(f).empty()) << c.what << ":\n" << Warnings(f);
    // Whatever the label, the profile check writes only infos and warnings, never an error.
    EXPECT_TRUE(f.Good()) << c.what;
  }
}

TEST(MenuLayoutCheck, HotSpotsAndItemsAgainstThePictures) {
  const PictureSize screen{640, 480};
  // These are the sizes GoodCourse gives its pictures: a 640x480 start and menu picture and the
  // three item sizes.
  const auto good = [&] {
    MenuPictureSizes s;
    s.MainStart = s.Main = screen;
    s.Over[0] = s.Pressed[0] = PictureSize{120, 36};
    s.Over[1] = s.Pressed[1] = PictureSize{120, 36};
    s.Over[2] = s.Pressed[2] = PictureSize{96, 26};
    return s;
  };
  struct Case {
    const char* what;
    std::function<void(MenuPictureSizes&)> change;
    bool testOnly;
    const char* error;
    const char* warning;
  };
  // Both pictures of item `i`, pointer-over and pressed, of another size.
  const auto itemSize = [](size_t i, PictureSize size) {
    return [i, size](MenuPictureSizes& s) { s.Over[i] = s.Pressed[i] = size; };
  };
  // The worked numbers follow from the expected texts. The test item 200 wide at x 456 ends at
  // 656, past 640. The web-site spot ending at x 630 runs past a menu picture 600 wide.
  const Case cases[] = {
      {"as the menu wants them", [](MenuPictureSizes&) {}, false, "", ""},
      {"start picture too small for the start area",
       [](MenuPictureSizes& s) {
         // At 300x200, the start area (x 331 to 589, y 275 to 316) falls entirely outside the
         // picture.
         s.MainStart = PictureSize{300, 200};
       },
       false,
       "the start area (x 331 to 589, y 275 to 316) lies outside the start picture as the window shows it (300x200)",
       "is 300x200 but the window takes the menu picture's size"},
      {"menu picture narrower: the window cuts the start picture",
       [](MenuPictureSizes& s) {
         s.Main = PictureSize{600, 480};
       },
       false, "", "the maker's web-site spot (x 468 to 630, y 456 to 468) runs past"},
      {"test item past the right edge", itemSize(0, {200, 36}), false,
       "the test item's picture \\UI\\images\\ME_Test.jpg (200x36 at 456,313) runs past the menu picture", ""},
      {"end item past the bottom", itemSize(2, {96, 60}), false, "the end item's picture", ""},
      {"pressed picture of another size",
       [](MenuPictureSizes& s) {
         // Only the pressed picture of the practice item changes, so the error names both of that
         // item's sizes, 110x36 and 120x36.
         s.Pressed[1] = PictureSize{110, 36};
       },
       false,
       "the practice item's pressed picture \\UI\\images\\MD_Oefen.jpg is 110x36, its pointer-over picture 120x36", ""},
      {"items that overlap", itemSize(1, {400, 36}), false, "", "the test and practice items overlap"},
      {"test-only: the menu's faults do no harm", itemSize(0, {200, 36}), true, "", "the test item's picture"},
      {"test-only: the end area must be on the start picture",
       [](MenuPictureSizes& s) {
         // At 420 rows high, the end area's y 426 to 440 lies below the picture. The end item at y
         // 423 with height 26 reaches 449, which runs past too.
         s.MainStart = s.Main = PictureSize{640, 420};
       },
       true, "the end area of a test-only course (x 293 to 388, y 426 to 440) lies outside",
       "the end item's picture \\UI\\images\\ME_Einde.jpg (96x26 at 290,423) runs past"},
      {"no menu picture: only the start picture is checked",
       [](MenuPictureSizes& s) {
         // With no menu picture, even a 900x900 item picture gives no finding, since item pictures
         // are checked only against the menu picture.
         s.Main.reset();
         s.Over[0] = PictureSize{900, 900};
       },
       false, "", ""},
  };
  // This check reads c.testOnly, a member beyond the four that ExpectFindingsOfChanges uses
  // itself.
  ExpectFindingsOfChanges(cases, good(), [](const MenuPictureSizes& sizes, const Case& c, Findings& f) {
    CheckMenuLayout(sizes, menu::DefaultLayoutProfile(), c.testOnly, f);
  });
}

TEST(PictureCheck, TheDecoderDecidesAndTheStructureAddsWhatItHides) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<PictureSize> decoded;  // the stub's answer; nothing: it fails
    std::optional<PictureSize> size;     // expected
    const char* error;
    const char* warning;
  };
  // Truncating to half the size plus 20 bytes drops the end marker and part of the scans, so the
  // structure check fails even where the stub decodes the picture.
  std::vector<uint8_t> cut = Jpeg(120, 36);
  cut.resize(cut.size() / 2 + 20);
  // These are the opening bytes of a PNG file, enough for the structure check to recognise PNG.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  // The decoder's answer sets the size. The structure then adds what a decoder hides: a PNG,
  // damage, or an uncommon frame type. A decoded 20000x10 still gives no size, because 20000 is
  // larger than 16384.
  const Case cases[] = {
      {"sound", Jpeg(120, 36), PictureSize{120, 36}, PictureSize{120, 36}, "", ""},
      {"does not decode", Jpeg(120, 36), std::nullopt, std::nullopt, "cannot be decoded: bad picture", ""},
      {"a PNG that decodes", png, PictureSize{10, 10}, PictureSize{10, 10}, "", "decodes, but the file holds a PNG"},
      {"cut off, decodes with a grey part", cut, PictureSize{120, 36}, PictureSize{120, 36}, "decodes, but is damaged",
       ""},
      {"too large", Jpeg(120, 36), PictureSize{20000, 10}, std::nullopt, "no picture larger than 16384", ""},
      {"uncommon process", Jpeg({120, 36, 0xC9}), PictureSize{120, 36}, PictureSize{120, 36}, "", "frame FFC9"},
  };
  // Any one picture path will do here, since CheckPicture only reads the path it is given.
  const std::string path = Path(startup::kTestOverPicture);
  for (const Case& c : cases) {
    MemoryDiscFiles files;
    files.Files[path] = c.bytes;
    StubDecoder decoder;
    // The stub fails any path not in Sizes with this text, which is why the error reads "cannot be
    // decoded: bad picture".
    decoder.Fallback = "bad picture";
    if (c.decoded) decoder.Sizes[path] = *c.decoded;
    Findings f;
    EXPECT_EQ(CheckPicture(files, &decoder, path, f), c.size) << c.what;
    ExpectFindings(f, c.what, c.error, c.warning);
  }
  // Without a decoder the structure decides.
  MemoryDiscFiles files;
  files.Files[path] = cut;
  Findings f;
  EXPECT_EQ(CheckPicture(files, nullptr, path, f), std::nullopt);
  EXPECT_TRUE(Has(Errors(f), path + " is not a sound JPEG picture: ")) << Errors(f);
  // The same Findings keeps collecting, so the "cannot be read" error is looked for among the
  // earlier ones with Has.
  files.Unreadable.insert(path);
  EXPECT_EQ(CheckPicture(files, nullptr, path, f), std::nullopt);
  EXPECT_TRUE(Has(Errors(f), path + " cannot be read"));
  // The about picture was never put into these files, so CheckPicture stays silent and leaves the
  // missing file to the required-files check.
  Findings none;
  EXPECT_EQ(CheckPicture(files, nullptr, Path(startup::kAboutPicture), none), std::nullopt);
  EXPECT_TRUE(none.List().empty()) << "a missing file is told by the required files";
}

TEST(LexiconCheck, TheTableTheLookupsRead) {
  using dbase::testing::MakeDbf;
  using dbase::testing::MemoRef;
  using Case = ChangeCase<MemoryDiscFiles>;
  using Fields = std::vector<dbase::testing::FixtureField>;
  // A table of one record ("huis") with the lexicon's fields, changed by `edit`.
  const auto fieldsChanged = [](std::function<void(Fields&)> edit) {
    return [edit](MemoryDiscFiles& f) {
      // These are the lexicon's fields with their types and widths, before the edit removes one or
      // changes its type.
      Fields fields = {{"VELD1", 'C', 50},   {"VELD2", 'C', 254},  {"VELD3", 'C', 254}, {"VELD4", 'C', 100},
                       {"LEXTYPE", 'C', 40}, {"BLOBTYPE", 'C', 4}, {"BLOB", 'M', 10}};
      edit(fields);
      // Every field starts empty except the first, so the single record is "huis".
      std::vector<std::string> values(fields.size(), "");
      values[0] = "huis";
      f.Files[kTable] = MakeDbf(0x8B, fields, {{false, values}});
    };
  };
  // withoutField drops the named field from the table it builds; withType changes that field's
  // type letter. Both build a whole new table.
  const auto withoutField = [&](std::string name) {
    return fieldsChanged(
        [name](Fields& fields) { std::erase_if(fields, [&](const auto& x) { return x.Name == name; }); });
  };
  const auto withType = [&](std::string name, char type) {
    return fieldsChanged([name, type](Fields& fields) {
      for (auto& x : fields)
        if (x.Name == name) x.Type = type;
    });
  };
  // patch overwrites one field of one record in the good course's table. The messages count
  // records from 1, so patch(1, ...) shows up as record 2, "boom".
  const auto patch = [](size_t record, const char* field, std::string value) {
    return [=](MemoryDiscFiles& f) { PatchField(f.Files[kTable], record, field, value); };
  };
  // Each case changes a fresh GoodCourse, whose table holds the three entries huis, boom and kaas
  // written with dBASE IV memos.
  const Case cases[] = {
      {"as written by the lexicon builder", [](MemoryDiscFiles&) {}, "", ""},
      {"dBASE III memos", [](MemoryDiscFiles& f) { PutLexicon(f, Entries(), lexiconbuilder::MemoFormat::DbaseIII); },
       "", ""},
      {"missing", [](MemoryDiscFiles& f) { f.Files.erase(kTable); },
       "the lexicon table \\Lexicon\\Lexicon.DBF is missing", ""},
      {"unreadable", [](MemoryDiscFiles& f) { f.Unreadable.insert(kTable); }, "cannot be read", ""},
      {"no table", [](MemoryDiscFiles& f) { f.Put(kTable, "just text"); },
       "\\Lexicon\\Lexicon.DBF cannot be read: ", ""},
      {"memo file missing", [](MemoryDiscFiles& f) { f.Files.erase(kMemo); },
       "the memo file \\Lexicon\\Lexicon.DBT is missing", ""},
      {"no Veld1", withoutField("VELD1"), "has no field Veld1: every lookup answers", ""},
      {"no Veld3", withoutField("VELD3"), "has no field Veld3", ""},
      {"no BlobType", withoutField("BLOBTYPE"), "has no field BlobType", ""},
      {"no LEXTYPE", withoutField("LEXTYPE"), "has no field LEXTYPE: every lookup with a category", ""},
      {"no Blob", withoutField("BLOB"), "has no field Blob: every media lookup", ""},
      {"Blob not a memo", withType("BLOB", 'C'), "field Blob has the type C, not memo", ""},
      {"a type that is a control byte", withType("VELD4", '\x1b'), "", "field Veld4 has the type \\x1B, not character"},
      {"a table without memo file", [](MemoryDiscFiles& f) { f.Files[kTable][0] = 0x03; },
       "is a table without memo file", ""},
      {"cut short", [](MemoryDiscFiles& f) { f.Files[kTable].resize(f.Files[kTable].size() - 300); },
       "is cut short: its header announces 3 records, the file holds 2", ""},
      {"a control byte in a scrambled text",
       patch(1, "VELD3",
             "ab\x07"
             "cd"),
       "record 2 (\"boom\"): Veld3 holds the control byte 0x07 at character 3 after unscrambling", ""},
      {"a zero byte inside a text", patch(0, "VELD2", std::string("ab\0cd", 5)),
       "record 1 (\"huis\"): Veld2 holds a zero byte after 2 characters", ""},
      {"memo block past the end", patch(2, "BLOB", MemoRef(999)),
       "record 3 (\"kaas\"): memo block 999: it lies past the end of the memo file", ""},
      {"memo running past the end", [](MemoryDiscFiles& f) { f.Files[kMemo].resize(f.Files[kMemo].size() - 400); },
       "record 3 (\"kaas\"): memo block ", ""},
      {"no block number", patch(0, "BLOB", "12ab"), "record 1 (\"huis\"): Blob holds no memo block number", ""},
      {"a blank word", patch(1, "VELD1", ""), "", "record 2 (\"\"): the word is blank"},
      {"a deleted record is passed over",
       [](MemoryDiscFiles& f) {
         // Record 2 gets a control byte in Veld2, which would be an error if the check read it.
         PatchField(f.Files[kTable], 1, "VELD2",
                    "a\x01"
                    "b");
         dbase::DbfTable t;
         ASSERT_EQ(dbase::DbfTable::Open(f.Files[kTable], t), dbase::DbaseError::None);
         // HeaderLength + RecordLength is the first byte of the second record. A '*' there marks
         // the record deleted in dBASE, and the case expects no finding, so deleted records are
         // skipped.
         f.Files[kTable][t.HeaderLength() + t.RecordLength()] = '*';
       },
       "", ""},
      {"no records", [](MemoryDiscFiles& f) { PutLexicon(f, {}); }, "", "holds no records: every lookup answers"},
  };
  ExpectFindingsOfChanges(cases, GoodCourse(),
                          [](MemoryDiscFiles& files, const Case&, Findings& f) { CheckLexicon(files, f); });
}

TEST(LexiconCheck, FaultsOfManyRecordsAreCountedPastTheFirst) {
  std::vector<lexiconbuilder::LexiconEntry> entries;
  // Forty entries with no media, numbered from 1 and worded w0 to w39.
  for (size_t i = 0; i < 40; ++i) entries.push_back({i + 1, "w" + std::to_string(i), {"a", "b", "c"}, "", "", {}});
  MemoryDiscFiles files;
  PutLexicon(files, entries);
  // Each of the 40 records gets the control byte 0x1B in Veld4, so every record is faulty.
  for (size_t i = 0; i < 40; ++i)
    PatchField(files.Files[kTable], i, "VELD4",
               "a\x1b"
               "b");
  Findings f;
  CheckLexicon(files, f);
  // Only the first 25 records are listed, up to record 25 "w24". A 26th error line counts the
  // other 15: 25 + 15 = 40.
  EXPECT_EQ(f.Count(Severity::Error), 26u);
  EXPECT_TRUE(Has(Errors(f), "record 25 (\"w24\")"));
  EXPECT_FALSE(Has(Errors(f), "record 26 (\"w25\")"));
  EXPECT_TRUE(Has(Errors(f), "15 more faulty records of \\Lexicon\\Lexicon.DBF are not listed")) << Errors(f);
  // Deleted records are counted apart from the total, here 0 of the 40.
  EXPECT_TRUE(Has(Infos(f), "dBASE IV with memo, 40 records, 0 of them deleted"));
}

TEST(Findings, OutputLinesAndSummary) {
  Findings f;
  // The summary uses the plural for 0 and 2 and the singular for 1.
  EXPECT_EQ(SummaryLine(f, false), "summary: 0 errors, 0 warnings: the disc is good");
  f.Info("i");
  f.Warning("w");
  // Infos and warnings leave the findings good; only an error makes them not good.
  EXPECT_TRUE(f.Good());
  EXPECT_EQ(SummaryLine(f, false), "summary: 0 errors, 1 warning: the disc is good");
  f.Error("e");
  EXPECT_FALSE(f.Good());
  EXPECT_EQ(SummaryLine(f, false), "summary: 1 error, 1 warning: the disc is not good");
  f.Error("e2");
  // When the starter refuses the folder, the summary says so in place of "not good".
  EXPECT_EQ(SummaryLine(f, true), "summary: 2 errors, 1 warning: the starter will not start from this folder");
  // List keeps findings in the order they were added, and FormatFinding puts the severity in front
  // of each text.
  EXPECT_EQ(FormatFinding(f.List()[0]), "info: i");
  EXPECT_EQ(FormatFinding(f.List()[1]), "warning: w");
  EXPECT_EQ(FormatFinding(f.List()[2]), "error: e");
}

TEST(WebPlayerCheck, TheMarkerAndThePagesItNames) {
  struct Case {
    const char* marker;
    std::vector<std::string> pages;  // files of the course besides the marker
    const char* error;               // empty: no error
  };
  const Case cases[] = {
      {"[WebPlayer]\r\nPractice=Web/practice.html\r\n", {"\\Web\\practice.html"}, ""},
      {"[WebPlayer]\r\nPractice=Web/practice.html\r\nTest=Web/test.html\r\n",
       {"\\Web\\practice.html", "\\Web\\test.html"},
       ""},
      {"[WebPlayer]\r\nPractice=Web/practice.html\r\n", {}, "Practice: the page Web/practice.html is missing"},
      {"[WebPlayer]\r\nPractice=Web/p.html\r\nTest=Web/t.html\r\n",
       {"\\Web\\p.html"},
       "Test: the page Web/t.html is missing"},
      {"[WebPlayer]\r\nPractice=../outside.html\r\n", {}, "not a file's path inside the course folder"},
      {"[WebPlayer]\r\nPractice=C:/x.html\r\n", {}, "not a file's path inside the course folder"},
      {"[Other]\r\n", {}, "no [WebPlayer] section"},
  };
  for (const Case& c : cases) {
    MemoryDiscFiles files = GoodCourse();
    // The marker file sits at the course root. Pages are named with forward slashes but stored
    // under backslash paths, so the check has to map one form to the other to find
    // Web/practice.html.
    files.Files["\\WebPlayer.ini"] = std::vector<uint8_t>(c.marker, c.marker + std::strlen(c.marker));
    for (const std::string& page : c.pages) files.Files[page] = {'<', 'p', '>'};
    const DiscReport r = ValidateDisc(files, nullptr, NoLabel());
    // An empty expected error means the whole disc must be good and the web player must be
    // mentioned in the infos.
    if (*c.error == 0) {
      EXPECT_TRUE(r.Found.Good()) << c.marker << Errors(r.Found);
      EXPECT_TRUE(Has(Infos(r.Found), "web player")) << Infos(r.Found);
    } else {
      EXPECT_TRUE(Has(Errors(r.Found), c.error)) << c.marker << "\n" << Errors(r.Found);
    }
    // Even a broken marker never makes the starter refuse, since the classic menu files are all
    // still there.
    EXPECT_FALSE(r.StarterRefuses) << "the classic way still works";
  }
  // Without the marker file, no info about a web player is written at all.
  MemoryDiscFiles classic = GoodCourse();
  EXPECT_FALSE(Has(Infos(ValidateDisc(classic, nullptr, NoLabel()).Found), "web player"));
}

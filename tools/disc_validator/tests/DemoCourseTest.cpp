// The demo course the build generates, and damaged copies of it: the real
// files, read from their folder, with single files replaced or removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "DiscValidator.h"
#include "FindingsText.h"
#include "FolderDiscFiles.h"
#include "dbase/DbfTable.h"
#include "dbase/testing/DbaseFixture.h"
#include "startup/ContentPaths.h"

using namespace qrvl;
using namespace qrvl::discvalidator;
using namespace qrvl::discvalidator::test;
namespace fs = std::filesystem;

namespace {

// The folder comes from the QRVL_DEMO_COURSE environment variable. When it is unset or empty, a
// non-fatal failure is recorded and an empty path is returned, so the test runs on and each later
// read fails with its own message instead of the process stopping.
fs::path DemoCourse() {
  const char* v = std::getenv("QRVL_DEMO_COURSE");
  if (v == nullptr || *v == '\0') ADD_FAILURE() << "QRVL_DEMO_COURSE is not set (run the tests through ctest)";
  return v ? fs::path(v) : fs::path();
}

// The course's folder with some files changed: replaced by other bytes, or
// gone (nullopt).
class ChangedCourse : public DiscFiles {
 public:
  // Each lookup tries Changes first, keyed by the exact path string, and any path not in it passes
  // through to the folder unchanged.
  explicit ChangedCourse(fs::path root) : folder_(std::move(root)) {}
  // A nullopt value means the file is gone; a vector means these bytes stand in its place.
  // Assigning twice to one path keeps only the last change.
  std::map<std::string, std::optional<std::vector<uint8_t>>> Changes;

  // Reads the folder itself, never Changes, so a damage step can build from the true bytes even
  // for a path it has already changed. A failed read records a failure and returns the bytes as
  // Read left them.
  std::vector<uint8_t> Original(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(folder_.Read(path, bytes), ReadResult::Ok) << path;
    return bytes;
  }
  // For a changed path, existence follows the entry: nullopt reports no file, and any vector, even
  // an empty one, reports a file.
  bool FileExists(const std::string& path) override {
    auto it = Changes.find(path);
    return it == Changes.end() ? folder_.FileExists(path) : it->second.has_value();
  }
  ReadResult Read(const std::string& path, std::vector<uint8_t>& bytes) override {
    auto it = Changes.find(path);
    if (it == Changes.end()) return folder_.Read(path, bytes);
    // A removed file clears the caller's buffer as well as returning Missing, so no earlier
    // contents remain in it.
    bytes = it->second.value_or(std::vector<uint8_t>());
    return it->second ? ReadResult::Ok : ReadResult::Missing;
  }

 private:
  FolderDiscFiles folder_;
};


// A course file by the starter's name.
std::string Path(std::string_view relative) { return std::string(relative); }
// Path copies the starter's name as it stands, so keys in Changes are the very strings the
// starter's constants hold.
const std::string kTable = Path(startup::kLexiconTable);

// The table with `value` written over a field of its first record.
std::vector<uint8_t> PatchedTable(ChangedCourse& course, std::string_view field, std::string value) {
  // The table is opened only to learn the field's width and offset; the patch is then written into
  // the raw bytes of the first record, which begins right after the header.
  std::vector<uint8_t> dbf = course.Original(kTable);
  dbase::DbfTable table;
  EXPECT_EQ(dbase::DbfTable::Open(dbf, table), dbase::DbaseError::None);
  const dbase::DbfField* f = table.FindField(field);
  EXPECT_NE(f, nullptr);
  // Without the field the bytes stay as they were, so the case fails on its expected error instead
  // of writing at a bad offset.
  if (f == nullptr) return dbf;
  // The resize both pads with spaces and cuts to the field's width, so the copy never spills into
  // the next field: an 8-character value in a 10-wide field gets two trailing spaces.
  value.resize(f->Width, ' ');
  std::copy(value.begin(), value.end(), dbf.begin() + static_cast<std::ptrdiff_t>(table.HeaderLength() + f->Offset));
  return dbf;
}

}  // namespace

// The course as built must pass with no error and no warning and must give these info lines; a
// failure prints the error lines.
TEST(DemoCourse, IsGood) {
  ChangedCourse course(DemoCourse());
  const DiscReport r = ValidateDisc(course, nullptr, VolumeInfo{std::string("QV_FRANS1"), true, "test", ""});
  EXPECT_TRUE(r.Found.Good()) << Lines(r.Found, Severity::Error);
  EXPECT_EQ(Lines(r.Found, Severity::Warning), "");
  const std::string infos = Lines(r.Found, Severity::Info);
  // Has matches a part of the text, so each entry need only appear inside one info line.
  for (const char* line : {"all eleven required files are present", "\\UI\\images\\MainStart.jpg: 640x480",
                           "\\UI\\images\\ME_Oefen.jpg: 120x36", "\\UI\\images\\MD_Einde.jpg: 96x26",
                           "\\about\\about.jpg: 400x300", "layout profile row 3", "0 of them deleted"}) {
    EXPECT_TRUE(Has(infos, line)) << line << "\n" << infos;
  }
}

// Each case starts from a fresh ChangedCourse, so damage never carries over from one case to the
// next.
TEST(DemoCourse, DamagedCopiesAreNotGood) {
  struct Case {
    const char* what;
    std::function<void(ChangedCourse&)> damage;
    const char* error;  // a part of an error line
  };
  const Case cases[] = {
      {"a missing required file", [](ChangedCourse& c) { c.Changes[Path(startup::kEndPressedPicture)] = std::nullopt; },
       "required file \\UI\\images\\MD_Einde.jpg is missing"},
      {"a short UI.txt",
       [](ChangedCourse& c) {
         std::vector<uint8_t> text = c.Original(Path(startup::kUiTextFile));
         // Newlines are counted until 16 are taken, so cut ends just past the 16th '\n' and the
         // kept text is the first 16 lines with their breaks. A file with fewer lines is kept
         // whole.
         size_t breaks = 0, cut = 0;
         while (cut < text.size() && breaks < 16) breaks += text[cut++] == '\n';
         text.resize(cut);
         c.Changes[Path(startup::kUiTextFile)] = text;
       },
       "lines 16 to 17 will be empty"},
      {"a picture cut in half",
       [](ChangedCourse& c) {
         std::vector<uint8_t> main = c.Original(Path(startup::kMainPicture));
         // Halving leaves the start of the scan data with no end, which is what the expected
         // message reports.
         main.resize(main.size() / 2);
         c.Changes[Path(startup::kMainPicture)] = main;
       },
       "\\UI\\images\\Main.jpg is not a sound JPEG picture: the picture data of scan 1 runs to the end of the file"},
      {"a picture of the wrong size",
       [](ChangedCourse& c) { c.Changes[Path(startup::kTestOverPicture)] = c.Original(Path(startup::kAboutPicture)); },
       "the test item's picture \\UI\\images\\ME_Test.jpg (400x300 at 456,313) runs past the menu picture (640x480)"},
      {"a control byte in a scrambled field",
       [](ChangedCourse& c) { c.Changes[kTable] = PatchedTable(c, "Veld2", "het\x02huis"); },
       "record 1 (\"huis\"): Veld2 holds the control byte 0x02 at character 4 after unscrambling"},
      {"a memo block past the end",
       [](ChangedCourse& c) { c.Changes[kTable] = PatchedTable(c, "Blob", dbase::testing::MemoRef(99999)); },
       "record 1 (\"huis\"): memo block 99999: it lies past the end of the memo file"},
  };
  for (const Case& c : cases) {
    ChangedCourse course(DemoCourse());
    c.damage(course);
    const DiscReport r = ValidateDisc(course, nullptr, VolumeInfo{});
    EXPECT_FALSE(r.Found.Good()) << c.what;
    // Only a part of one error line must match; other errors may come too.
    EXPECT_TRUE(Has(Lines(r.Found, Severity::Error), c.error)) << c.what << ":\n" << Lines(r.Found, Severity::Error);
  }
}

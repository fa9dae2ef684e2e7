// The image and folder readers on their own: what opens, what is surveyed,
// and why what is refused is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FolderDiscFiles.h"
#include "ImageBytes.h"
#include "ImageSurvey.h"
#include "bytes/ByteWriter.h"

using namespace qrvl;
using namespace qrvl::discvalidator;
namespace fs = std::filesystem;

namespace {

// Size of one logical block and sector. Every offset below is a sector number times this.
constexpr size_t kSector = 2048;

// A directory record: its extent, size, flags and name.
void PutRecord(std::vector<uint8_t>& image, size_t at, uint32_t extent, uint32_t size, uint8_t flags,
               const std::string& name) {
  // 33 fixed bytes plus the name, plus one pad byte when the name length is even: "README.TXT;1"
  // gives 33+12+1=46. The one-byte names give 34, so the root's records lie at 0, 34 and 68.
  const size_t length = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
  image[at] = static_cast<uint8_t>(length);
  // Only the little-endian halves of the both-endian extent and size fields are written; the
  // big-endian halves stay zero.
  bytes::PutLe32(image, at + 2, extent);
  bytes::PutLe32(image, at + 10, size);
  // 0x02 marks a folder; 0 marks a plain file.
  image[at + 25] = flags;
  image[at + 32] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 33));
}

// The smallest image of ISO 9660 names: the primary descriptor (sector 16)
// labelled `label`, the terminator, the root folder (18) with README.TXT
// (19, five bytes).
std::vector<uint8_t> SmallImage(const std::string& label, uint16_t blockSize = kSector) {
  // Twenty sectors: 0 to 15 left empty, the descriptor at 16, the terminator at 17, the root
  // folder at 18 and the file's data at 19.
  std::vector<uint8_t> image(20 * kSector, 0);
  const size_t pvd = 16 * kSector;
  image[pvd] = 1;
  // Descriptor type 1 (primary) with the standard identifier "CD001" and version 1.
  std::copy_n("CD001\x01", 6, image.begin() + pvd + 1);
  // The 32-byte volume identifier is blank-padded before the label is copied over its start.
  std::fill_n(image.begin() + pvd + 40, 32, ' ');
  std::copy(label.begin(), label.end(), image.begin() + static_cast<std::ptrdiff_t>(pvd + 40));
  // The volume space size of 20 blocks matches the vector's length.
  bytes::PutLe32(image, pvd + 80, 20);
  // The logical block size; the refusal test passes 512 here.
  bytes::PutLe16(image, pvd + 128, blockSize);
  // The root record inside the descriptor, at byte 156, points at sector 18.
  PutRecord(image, pvd + 156, 18, kSector, 0x02, std::string(1, '\0'));
  // Type 255 ends the list of descriptors.
  image[17 * kSector] = 255;
  std::copy_n("CD001\x01", 6, image.begin() + 17 * kSector + 1);
  // "." and ".." (names 0x00 and 0x01) both point at the root itself. The survey below still
  // counts no folders and finds the image sound.
  PutRecord(image, 18 * kSector, 18, kSector, 0x02, std::string(1, '\0'));
  PutRecord(image, 18 * kSector + 34, 18, kSector, 0x02, std::string(1, '\1'));
  // The only file: extent 19, five bytes, named with the ";1" version suffix.
  PutRecord(image, 18 * kSector + 68, 19, 5, 0, "README.TXT;1");
  std::copy_n("hello", 5, image.begin() + 19 * kSector);
  return image;
}

TEST(ImageSurvey, ReadsTheLabelAndCountsWhatTheRecordsDeclare) {
  const std::vector<uint8_t> image = SmallImage("TESTDISC");
  // An empty path with bytes gives an image held in memory.
  const tools::Outcome<ImageBytes> bytes = ImageBytes::Open(ImageSource{"", image});
  ASSERT_TRUE(bytes) << bytes.Message();
  Findings found;
  const tools::Outcome<ImageSurvey> survey = SurveyImage(*bytes, found);
  ASSERT_TRUE(survey) << survey.Message();
  EXPECT_TRUE(survey->Sound);
  EXPECT_TRUE(found.List().empty());
  EXPECT_EQ(survey->Label(), "TESTDISC");
  // There is no supplementary descriptor, so there is no Joliet label and the ISO 9660 tree is
  // read.
  EXPECT_FALSE(survey->JolietVolumeId);
  EXPECT_EQ(survey->Tree, NameTree::Iso9660);
  EXPECT_EQ(survey->ImageSize, image.size());
  EXPECT_EQ(survey->Files, 1u);
  EXPECT_EQ(survey->Folders, 0u);
  EXPECT_EQ(survey->DeclaredBytes, 5u);
}

TEST(ImageSurvey, WhatIsNoIso9660ImageIsRefusedWithTheReason) {
  // `blank` reaches past sector 16 but holds no descriptor there; `shortFile` ends before sector
  // 16 begins.
  std::vector<uint8_t> blank(17 * kSector, 0);
  std::vector<uint8_t> shortFile(17, 'x');
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* why;
  } cases[] = {
      {"shorter than the descriptors", shortFile, "it is not an ISO 9660 image (17 bytes, too short for one)"},
      {"no descriptor", blank, "it is not an ISO 9660 image"},
      {"blocks of 512 bytes", SmallImage("X", 512), "its logical blocks are of 512 bytes, not 2048: no CD image"},
  };
  for (const Case& c : cases) {
    const tools::Outcome<ImageBytes> bytes = ImageBytes::Open(ImageSource{"", c.image});
    ASSERT_TRUE(bytes) << c.what;  // bytes in memory always open
    Findings found;
    const tools::Outcome<ImageSurvey> survey = SurveyImage(*bytes, found);
    EXPECT_FALSE(survey) << c.what;
    EXPECT_EQ(survey.Message(), c.why) << c.what;
  }
}

TEST(ImageBytes, OpensOnlyAFileAndReadsNothingBeyondItsEnd) {
  // The process id keeps concurrent runs from sharing one folder.
  const fs::path folder = fs::temp_directory_path() / ("disc_image_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::vector<uint8_t> image = SmallImage("ONDISK");
  std::ofstream(folder / "disc.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  const tools::Outcome<ImageBytes> file = ImageBytes::Open(ImageSource{(folder / "disc.iso").string(), {}});
  ASSERT_TRUE(file) << file.Message();
  EXPECT_EQ(file->Size(), image.size());
  std::vector<uint8_t> piece(5);
  EXPECT_TRUE(file->ReadAt(19 * kSector, piece));
  EXPECT_EQ(std::string(piece.begin(), piece.end()), "hello");
  // Only four bytes remain but five are asked for, so the read fails rather than returning a short
  // piece.
  EXPECT_FALSE(file->ReadAt(image.size() - 4, piece));  // would end past the image

  EXPECT_EQ(ImageBytes::Open(ImageSource{folder.string(), {}}).Message(), "it is not a file");
  // The reason for a missing path is the system's error text.
  EXPECT_EQ(ImageBytes::Open(ImageSource{(folder / "none.iso").string(), {}}).Message(), "No such file or directory");
  fs::remove_all(folder);
}

// A disc mounted here may show its names in other letter case than the
// starter asks for them; Windows finds them all the same.
TEST(FolderDiscFiles, FindsNamesWhateverTheirLetterCase) {
  const fs::path root = fs::temp_directory_path() / ("disc_image_folder_test_" + std::to_string(::getpid()));
  fs::create_directories(root / "ui" / "TEXTS");
  std::ofstream(root / "ui" / "TEXTS" / "ui.TXT") << "line 0\r\n";
  // A folder named like a picture. Neither FileExists nor Read may take it for a file.
  fs::create_directories(root / "ui" / "Images" / "Main.jpg");  // a folder, not a file
  FolderDiscFiles files(root);
  const tools::Outcome<> readable = files.CanRead();
  EXPECT_TRUE(readable) << readable.Message();
  std::vector<uint8_t> bytes;
  // Asked for in a letter case that differs from the names on disk in every part.
  EXPECT_EQ(files.Read("\\UI\\texts\\UI.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "line 0\r\n");
  EXPECT_TRUE(files.FileExists("\\UI\\TEXTS\\UI.TXT"));
  EXPECT_FALSE(files.FileExists("\\UI\\images\\Main.jpg"));
  EXPECT_EQ(files.Read("\\UI\\images\\Main.jpg", bytes), ReadResult::Missing);
  EXPECT_EQ(files.Read("\\UI\\texts\\other.txt", bytes), ReadResult::Missing);
  EXPECT_EQ(FolderDiscFiles(root / "nothing").CanRead().Message(), "there is no such folder");
  // A path to a file is refused as a content root.
  EXPECT_EQ(FolderDiscFiles(root / "ui" / "TEXTS" / "ui.TXT").CanRead().Message(), "it is not a folder");
  fs::remove_all(root);
}

}  // namespace

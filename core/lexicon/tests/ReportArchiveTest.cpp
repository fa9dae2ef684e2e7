/*
 * Tests ReportArchive against CountdownReportFiles, an in-memory file store that counts steps and
 * renames and can fail at a chosen step. Put and Remove queue changes, and Commit writes them all
 * as one new file of deflated, password-encrypted entries with a comment. Extract and
 * ReadDirectory read the committed file back. The tests check that a failed Commit leaves the old
 * bytes in place and that no ".new" file remains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexicon/testing/CountdownReportFiles.h"
#include "lexicon/ReportArchive.h"
#include "zip/ZipReader.h"

using namespace qrvl;
using namespace qrvl::lexicon;
using qrvl::lexicon::test::CountdownReportFiles;

namespace {

const std::string kArchive = "C:\\Temp\\Quorvel\\~tempo0.QRVL_REP";

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A fixed random source, so the same changes give the same bytes.
void FixedRandom(std::span<uint8_t> out) {
  // Byte i is (17 * i + 3) mod 256, so the sequence starts 3, 20, 37.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(17 * i + 3);
}

// Each Fixture has its own file store, so cases never share an archive. The file name and report
// password are set before any Commit or Extract.
struct Fixture {
  CountdownReportFiles files;
  ReportArchive archive{files, FixedRandom};
  Fixture() {
    archive.SetFileName(kArchive);
    archive.SetPassword(std::string(kReportPassword));
  }
};

// Fails the current test if extraction reports an error, and returns the data as text.
std::string Extracted(const ReportArchive& archive, std::string_view name) {
  std::vector<uint8_t> data;
  EXPECT_EQ(archive.Extract(name, data), ReportError::None) << name;
  return {data.begin(), data.end()};
}

}  // namespace

TEST(ReportArchive, EntriesAreDeflatedEncryptedAndCarryTheComment) {
  Fixture f;
  // The stamp must appear unchanged in each entry's DOS time and date fields.
  f.archive.SetStamp({0x6000, 0x5A21});
  f.archive.Put("rehearsal.txt", Bytes(" \r\n"));
  f.archive.Put("ex1_100000", Bytes(std::string(4000, 'x')));
  f.archive.SetComment("key one\tkey two");
  ASSERT_EQ(f.archive.Commit(), ReportError::None);

  // Reads the file with the general zip reader, so the format is checked apart from
  // ReportArchive's own reading.
  const std::vector<uint8_t>& bytes = f.files.Files.at(kArchive);
  zip::ZipReader reader;
  ASSERT_EQ(reader.Open(bytes), zip::ZipError::None);
  EXPECT_EQ(reader.Comment(), "key one\tkey two");
  ASSERT_EQ(reader.Entries().size(), 2u);
  for (const zip::ZipEntry& e : reader.Entries()) {
    EXPECT_TRUE(e.Encrypted) << e.Name;
    // Method 8 is deflate in the zip format.
    EXPECT_EQ(e.Method, 8) << e.Name;
    EXPECT_EQ(e.DosTime, 0x6000);
    EXPECT_EQ(e.DosDate, 0x5A21);
  }
  EXPECT_LT(reader.Entries()[1].CompressedSize, 200u);  // 4000 equal bytes deflate to little
  std::vector<uint8_t> out;
  // Without the password, the general reader refuses to extract the entry.
  EXPECT_EQ(reader.Extract("ex1_100000", out), zip::ZipError::NeedPassword);
  EXPECT_EQ(Extracted(f.archive, "rehearsal.txt"), " \r\n");
  EXPECT_EQ(f.files.Files.count(kArchive + ".new"), 0u);
}

// The second commit removes a_100000, replaces rehearsal.txt and adds a_100001 in one rewrite. The
// old entry is then reported as missing.
TEST(ReportArchive, PutReplacesRemoveDeletesInOneCommit) {
  Fixture f;
  f.archive.Put("rehearsal.txt", Bytes(" \r\n"));
  f.archive.Put("a_100000", Bytes("first"));
  ASSERT_EQ(f.archive.Commit(), ReportError::None);
  f.archive.Remove("a_100000");
  f.archive.Put("rehearsal.txt", Bytes("x\ty\r\n"));
  f.archive.Put("a_100001", Bytes("second"));
  ASSERT_EQ(f.archive.Commit(), ReportError::None);

  std::vector<std::string> names;
  std::string comment;
  ASSERT_EQ(f.archive.ReadDirectory(names, comment), ReportError::None);
  EXPECT_EQ(names, (std::vector<std::string>{"rehearsal.txt", "a_100001"}));
  EXPECT_EQ(Extracted(f.archive, "rehearsal.txt"), "x\ty\r\n");
  EXPECT_EQ(Extracted(f.archive, "a_100001"), "second");
  std::vector<uint8_t> data;
  EXPECT_EQ(f.archive.Extract("a_100000", data), ReportError::EntryMissing);
}

// Committing the same comment again must cause no file step and no rename. A different comment
// rewrites the file exactly once, and the entries survive.
TEST(ReportArchive, AnUnchangedCommentWritesNothing) {
  Fixture f;
  f.archive.Put("rehearsal.txt", Bytes(" \r\n"));
  f.archive.SetComment("A\tB");
  ASSERT_EQ(f.archive.Commit(), ReportError::None);
  const int renames = f.files.Renames;
  const int steps = f.files.Steps;
  f.archive.SetComment("A\tB");
  EXPECT_EQ(f.archive.Commit(), ReportError::None);
  EXPECT_EQ(f.files.Renames, renames);
  EXPECT_EQ(f.files.Steps, steps);
  f.archive.SetComment("A\tC");
  EXPECT_EQ(f.archive.Commit(), ReportError::None);
  EXPECT_EQ(f.files.Renames, renames + 1);
  EXPECT_EQ(Extracted(f.archive, "rehearsal.txt"), " \r\n");
}

TEST(ReportArchive, ErrorsLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::vector<uint8_t> onDisk;
    std::string entry;
    ReportError commit;
  };
  // Each case must fail Commit with the listed error and leave the file map exactly as before,
  // with no extra file. A folder part in an entry name is refused with either separator.
  const Case cases[] = {
      {"not a zip archive", Bytes("this is no zip archive at all, just text"), "x_100000", ReportError::BadArchive},
      {"entry name with a folder part", {}, "sub\\x_100000", ReportError::EditFailed},
      {"entry name with a slash", {}, "sub/x_100000", ReportError::EditFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // An empty onDisk means no archive exists yet.
    if (!c.onDisk.empty()) f.files.Files[kArchive] = c.onDisk;
    const auto before = f.files.Files;
    f.archive.Put(c.entry, Bytes("data"));
    EXPECT_EQ(f.archive.Commit(), c.commit);
    EXPECT_EQ(f.files.Files, before);
  }
  // With no file name, Commit fails with NoArchive.
  Fixture noName;
  noName.archive.SetFileName("");
  noName.archive.Put("a", Bytes("b"));
  EXPECT_EQ(noName.archive.Commit(), ReportError::NoArchive);
}

TEST(ReportArchive, AWrongPasswordOrDamagedEntryIsAnError) {
  Fixture f;
  f.archive.Put("r", Bytes("some text that is long enough to matter"));
  ASSERT_EQ(f.archive.Commit(), ReportError::None);
  std::vector<uint8_t> data;
  // A wrong password is reported as damage, and the output stays empty.
  f.archive.SetPassword("wrong");
  EXPECT_EQ(f.archive.Extract("r", data), ReportError::EntryDamaged);
  EXPECT_TRUE(data.empty());

  // A flipped byte in the encrypted data fails the CRC check.
  f.archive.SetPassword(std::string(kReportPassword));
  zip::ZipReader reader;
  std::vector<uint8_t>& bytes = f.files.Files.at(kArchive);
  ASSERT_EQ(reader.Open(bytes), zip::ZipError::None);
  const zip::ZipEntry e = reader.Entries()[0];
  // Skips the 30-byte fixed local header and the entry name to reach the stored data of the first
  // entry, then flips one byte there.
  bytes[e.LocalHeaderOffset + 30 + e.Name.size() + 14] ^= 0x55;
  EXPECT_EQ(f.archive.Extract("r", data), ReportError::EntryDamaged);

  // Cutting the file in half loses the central directory at its end, so reading the directory
  // fails.
  bytes.resize(bytes.size() / 2);
  std::vector<std::string> names;
  std::string comment;
  EXPECT_EQ(f.archive.ReadDirectory(names, comment), ReportError::BadArchive);
}

// Every step of writing a change may fail: the archive on disk must then be
// exactly the old one, and after success exactly the new one; no partial new
// file is left beside it.
TEST(ReportArchive, AFailureAtAnyStepKeepsTheOldArchive) {
  // The base archive holds a rehearsal list, five results ex_100000 to ex_100004, and a comment.
  Fixture base;
  base.archive.Put("rehearsal.txt", Bytes("a\tb\r\n"));
  for (int i = 0; i < 5; ++i) base.archive.Put("ex_10000" + std::to_string(i), Bytes(std::string(300 + i, 'r')));
  base.archive.SetComment("K1\tK2");
  ASSERT_EQ(base.archive.Commit(), ReportError::None);
  const std::vector<uint8_t> old = base.files.Files.at(kArchive);

  int points = 0;
  // Fails the store at step 1, 2, 3 and so on. The loop ends with the first run that finishes
  // without reaching its failure step, and that run must succeed.
  for (int failAt = 1;; ++failAt) {
    Fixture f;
    f.files.Files[kArchive] = old;
    f.files.FailAt = failAt;
    f.archive.Remove("ex_100000");
    f.archive.Put("ex_100005", Bytes("new result"));
    f.archive.Put("rehearsal.txt", Bytes("a\tb\r\nc\td\r\n"));
    const ReportError e = f.archive.Commit();
    EXPECT_EQ(f.files.Files.count(kArchive + ".new"), 0u) << failAt;
    if (f.files.Steps < failAt) {  // the failure point was never reached
      EXPECT_EQ(e, ReportError::None);
      EXPECT_EQ(Extracted(f.archive, "ex_100005"), "new result");
      break;
    }
    ++points;
    EXPECT_NE(e, ReportError::None) << failAt;
    // After a failure the old bytes are unchanged and ex_100000 can still be read.
    EXPECT_EQ(f.files.Files.at(kArchive), old) << failAt;
    EXPECT_EQ(Extracted(f.archive, "ex_100000"), std::string(300, 'r'));
  }
  EXPECT_GE(points, 4);  // create, write, flush, close, rename
}

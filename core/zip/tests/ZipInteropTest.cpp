// Our archives against Debian's zip tools, and theirs against our reader.
// Linux only: it runs unzip, zip, 7z and python3.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "GoldenArchive.h"
#include "ZipTestSupport.h"
#include "zip/ZipEdit.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

using namespace qrvl::zip;
using namespace qrvl::zip::test;
namespace fs = std::filesystem;

namespace {

// Spliced unquoted into the unzip, 7z and Python command lines, so it must stay free of spaces and
// shell-special characters.
const std::string kPassword = "Tolvik_38";

// Creates a fresh directory under the system temp folder and deletes it with everything inside
// when the object is destroyed. If creation fails, path_ stays empty; every test checks for that
// before use, and the destructor then skips removal.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qrvl_zip_XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs the string's own writable
    // buffer, not a copy.
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~TempFolder() {
    // The error_code overload of remove_all reports failure without throwing, so the destructor
    // cannot throw.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  // Returns a string so the result can be joined straight into shell commands; callers add the
  // single quotes themselves.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. A command killed by a signal gives -1, so
  // every check against 0 counts it as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  // A missing or unreadable file gives an empty vector rather than an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::span<const uint8_t> data) {
  // Opening the stream truncates any file already at that path.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Every file of a folder (no sub-folders expected) with its content.
std::map<std::string, std::vector<uint8_t>> ReadFolder(const fs::path& folder) {
  // Keyed by file name in a sorted map, so comparing with the expected files does not depend on
  // directory order.
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : fs::directory_iterator(folder)) {
    files[item.path().filename().string()] = ReadFile(item.path());
  }
  return files;
}

// Extracts every member with Python's zipfile into `folder`, the comment
// into the file ".comment".
const char* kPythonExtract = R"(import os, sys, zipfile
archive, folder, password = sys.argv[1], sys.argv[2], sys.argv[3]
with zipfile.ZipFile(archive) as z:
    z.setpassword(password.encode())
    for info in z.infolist():
        with open(os.path.join(folder, info.filename), 'wb') as f:
            f.write(z.read(info))
    with open(os.path.join(folder, '.comment'), 'wb') as f:
        f.write(z.comment)
)";

using Files = std::map<std::string, std::vector<uint8_t>>;

// Extracts `archive` with each tool and compares what comes out with `expected`.
void ExpectToolsExtract(const TempFolder& tmp, const std::string& archive, const Files& expected,
                        const std::string& comment) {
  // The script is written on every call because each test owns its own temporary folder.
  WriteFile(tmp / "extract.py", Bytes(kPythonExtract));
  struct Tool {
    const char* name;
    std::string command;
  };
  // Single-quoted so the archive path reaches each tool as one shell word.
  const std::string a = "'" + archive + "'";
  // Each tool extracts into a subfolder named after itself. -o for unzip and -y for 7z answer
  // overwrite prompts without waiting for input. 7z wants its -o option joined to the path with no
  // space.
  const Tool tools[] = {
      {"unzip", "unzip -qq -o -P " + kPassword + " " + a + " -d '" + tmp / "unzip" + "'"},
      {"7z", "7z x -y -p" + kPassword + " '-o" + tmp / "7z" + "' " + a + " >/dev/null"},
      {"python", "/usr/bin/python3 '" + tmp / "extract.py" + "' " + a + " '" + tmp / "python" + "' " + kPassword},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    const fs::path out = tmp.Path() / tool.name;
    // Emptying the folder first keeps files left by an earlier archive from being counted.
    fs::remove_all(out);
    fs::create_directory(out);
    // An ASSERT here returns only from this helper; the calling test goes on to its next
    // statement.
    ASSERT_EQ(RunShell(tool.command), 0) << tool.command;
    Files got = ReadFolder(out);
    // Only the Python script reports the archive comment, as the file .comment. It is checked and
    // then dropped so the rest compares with the member files alone.
    if (std::string(tool.name) == "python") {
      EXPECT_EQ(got[".comment"], Bytes(comment));
      got.erase(".comment");
    }
    EXPECT_EQ(got, expected);
  }
}

// Extracts every entry with the same password. If two entries share a name, the later one replaces
// the earlier in the map.
Files ExtractAll(const std::vector<uint8_t>& archive, const std::string& password) {
  ZipReader reader;
  EXPECT_EQ(reader.Open(archive), ZipError::None);
  Files files;
  for (size_t i = 0; i < reader.Entries().size(); ++i) {
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.Extract(i, out, password), ZipError::None) << reader.Entries()[i].Name;
    files[reader.Entries()[i].Name] = out;
  }
  return files;
}

// Flag bit 3 (value 8) marks an entry whose CRC and sizes follow its data in a data descriptor. An
// archive our reader cannot open also gives false.
bool AnyDescriptor(const std::vector<uint8_t>& archive) {
  ZipReader reader;
  if (reader.Open(archive) != ZipError::None) return false;
  for (const ZipEntry& e : reader.Entries()) {
    if (e.Flags & 8) return true;
  }
  return false;
}

// Input files for the other tools: text, binary noise, empty.
Files SampleFiles() {
  std::vector<uint8_t> noise(3000);
  FixedRandom(5)(noise);
  return {{"lesson.txt", TestData(40000, 1)}, {"noise.bin", noise}, {"empty.txt", {}}};
}

void WriteFiles(const TempFolder& tmp, const Files& files) {
  // Writes into the folder root, beside the tools' extraction subfolders.
  for (const auto& [name, data] : files) WriteFile(tmp.Path() / name, data);
}

}  // namespace

TEST(ZipInterop, OurEncryptedArchivesOpenWithUnzip7zAndPython) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.Path().empty());
  Files expected;
  // The entries cover deflate levels 1, 6 and 9, stored data, and an empty file, all encrypted
  // with the same password.
  ZipWriter writer;  // the system's random source, as in use
  auto add = [&](const std::string& name, std::vector<uint8_t> data, bool deflate, int level) {
    EntryOptions o;
    o.Deflate = deflate;
    o.Level = level;
    o.Password = kPassword;
    // Fixed date and time fields give every entry the same timestamp.
    o.DosTime = 0x52B1;
    o.DosDate = 0x5A6E;
    ASSERT_EQ(writer.AddEntry(name, data, o), ZipError::None);
    // Moved only after AddEntry has used it, so the expected copy is the exact data that was
    // written.
    expected[name] = std::move(data);
  };
  add("level1.txt", TestData(30000, 11), true, 1);
  add("level6.txt", TestData(30000, 12), true, 6);
  add("level9.txt", TestData(30000, 13), true, 9);
  add("stored.bin", TestData(2000, 14), false, 0);
  add("empty.txt", {}, true, 6);
  // The tab checks that the comment reaches Python's z.comment byte for byte.
  const std::string comment = "Key1\tKey2";
  ASSERT_EQ(writer.SetComment(comment), ZipError::None);
  WriteFile(tmp / "ours.zip", writer.Finish());
  ExpectToolsExtract(tmp, tmp / "ours.zip", expected, comment);
}

TEST(ZipInterop, GoldenArchiveOpensWithUnzip7zAndPython) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.Path().empty());
  Files expected;
  // The expected contents come from the same inputs the golden hex was made from, and the comment
  // from GoldenComment.
  for (const GoldenInput& in : GoldenInputs()) expected[in.Name] = Bytes(in.Text);
  WriteFile(tmp / "golden.zip", FromHex(kGoldenHex));
  ExpectToolsExtract(tmp, tmp / "golden.zip", expected, GoldenComment());
}

// An edited archive mixes raw-copied entries (here with data descriptors,
// as Info-ZIP writes them) and new ones; the tools must read all of them.
TEST(ZipInterop, EditedArchiveOfInfoZipEntriesOpensWithTheTools) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.Path().empty());
  Files files = SampleFiles();
  WriteFiles(tmp, files);
  // Info-ZIP writes to standard output through cat. AnyDescriptor then confirms that the archive
  // holds entries with data descriptors, which this test needs for the raw copies.
  ASSERT_EQ(RunShell("cd '" + tmp.Path().string() + "' && zip -q -P " + kPassword +
                     " - lesson.txt noise.bin empty.txt | cat > infozip.zip"),
            0);
  const auto old = ReadFile(tmp.Path() / "infozip.zip");
  ASSERT_TRUE(AnyDescriptor(old));
  for (const auto& [name, data] : files) fs::remove(tmp.Path() / name);

  ZipEdit edit;
  EntryOptions o;
  o.Password = kPassword;
  // Put replaces the existing noise.bin and adds rehearsal.txt. lesson.txt and empty.txt remain
  // old entries that Apply carries over.
  edit.Put("noise.bin", Bytes("replaced"), o);
  edit.Put("rehearsal.txt", Bytes(" \r\n"), o);
  edit.SetComment("A\tB");
  std::vector<uint8_t> edited;
  ASSERT_EQ(edit.Apply(old, edited), ZipError::None);
  WriteFile(tmp / "edited.zip", edited);
  // The expected files are updated to match the edit.
  files["noise.bin"] = Bytes("replaced");
  files["rehearsal.txt"] = Bytes(" \r\n");
  ExpectToolsExtract(tmp, tmp / "edited.zip", files, "A\tB");
}

TEST(ZipInterop, ReadsArchivesOfInfoZip7zAndPython) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.Path().empty());
  const Files files = SampleFiles();
  WriteFiles(tmp, files);
  const std::string pw = "geheim42";
  // The leading space lets the list follow the archive name directly in each command.
  const std::string list = " lesson.txt noise.bin empty.txt";
  const char* python = R"(import sys, zipfile
method = zipfile.ZIP_STORED if sys.argv[2] == 'stored' else zipfile.ZIP_DEFLATED
out = open(sys.argv[1], 'wb') if sys.argv[1] != '-' else sys.stdout.buffer
with zipfile.ZipFile(out, 'w', method) as z:
    for name in sys.argv[3:]:
        z.write(name)
    z.comment = b'from python'
)";
  WriteFile(tmp / "make.py", Bytes(python));
  struct Case {
    const char* what;
    std::string command;  // run in the temporary folder, writes out.zip
    std::string password;
    bool descriptor;  // at least one entry has a data descriptor
  };
  // The descriptor column records whether each tool's output is expected to contain a
  // data-descriptor entry.
  const Case cases[] = {
      {"zip -P to a file", "zip -q -P " + pw + " out.zip" + list, pw, true},
      {"zip -P to standard output", "zip -q -P " + pw + " -" + list + " > out.zip", pw, true},
      {"zip -P through a pipe", "zip -q -P " + pw + " -" + list + " | cat > out.zip", pw, true},
      {"zip -0 -P", "zip -q -0 -P " + pw + " out.zip" + list, pw, true},
      {"zip without password", "zip -q out.zip" + list, "", false},
      {"7z ZipCrypto", "7z a -p" + pw + " -tzip -mem=ZipCrypto out.zip" + list + " >/dev/null", pw, false},
      {"7z ZipCrypto stored", "7z a -p" + pw + " -tzip -mx=0 -mem=ZipCrypto out.zip" + list + " >/dev/null", pw, false},
      {"python deflated", "/usr/bin/python3 make.py out.zip deflated" + list, "", false},
      {"python stored", "/usr/bin/python3 make.py out.zip stored" + list, "", false},
      {"python deflated through a pipe", "/usr/bin/python3 make.py - deflated" + list + " | cat > out.zip", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // zip adds to an existing archive instead of replacing it, so each case starts without
    // out.zip.
    fs::remove(tmp.Path() / "out.zip");
    ASSERT_EQ(RunShell("cd '" + tmp.Path().string() + "' && " + c.command), 0) << c.command;
    const auto archive = ReadFile(tmp.Path() / "out.zip");
    EXPECT_EQ(AnyDescriptor(archive), c.descriptor);
    EXPECT_EQ(ExtractAll(archive, c.password), files);
    ZipReader reader;
    ASSERT_EQ(reader.Open(archive), ZipError::None);
    // A password one character off may pass the check byte and fail later, so any of the three
    // errors is accepted.
    if (!c.password.empty()) {
      std::vector<uint8_t> out;
      const ZipError err = reader.Extract("lesson.txt", out, "geheim43");
      EXPECT_TRUE(err == ZipError::WrongPassword || err == ZipError::CrcMismatch || err == ZipError::DataError);
    }
    // Every entry can be copied raw into a new archive that still reads.
    ZipWriter copy;
    for (size_t i = 0; i < reader.Entries().size(); ++i) {
      EXPECT_EQ(copy.AddRawEntry(reader, i), ZipError::None);
    }
    EXPECT_EQ(ExtractAll(copy.Finish(), c.password), files);
  }
}

// Our verdict on damaged headers against the three readers the reports must
// satisfy: an archive is refused (by Open or by extracting an entry) exactly
// when at least one of unzip -t, 7z t and Python's zipfile refuses it. Those
// readers each believe a different copy of a field, so a header one of them
// would misread is damage.
TEST(ZipInterop, DamagedHeadersAreRefusedWhereAnyOfTheToolsRefusesThem) {
  using qrvl::bytes::PutLe16;
  using qrvl::bytes::PutLe32;
  TempFolder tmp;
  ASSERT_FALSE(tmp.Path().empty());
  const char* python = R"(import sys, zipfile
try:
    with zipfile.ZipFile(sys.argv[1]) as z:
        sys.exit(0 if z.testzip() is None else 1)
except Exception:
    sys.exit(1)
)";
  WriteFile(tmp / "test.py", Bytes(python));
  // A fixed random source makes the base archive, and so every damaged variant, the same on each
  // run.
  ZipWriter writer(FixedRandom(3));
  ASSERT_EQ(writer.AddEntry("alpha.txt", TestData(3000, 7), EntryOptions()), ZipError::None);
  ASSERT_EQ(writer.AddEntry("beta.txt", TestData(900, 8), EntryOptions()), ZipError::None);
  const std::vector<uint8_t> base = writer.Finish();
  const size_t dir = CentralOffset(base);
  // Offset 20 of the first central record is alpha's compressed size.
  const uint32_t alphaSize = qrvl::bytes::ReadLe32(base, dir + 20);
  // Beta's local header follows alpha's 30-byte header, its 9-byte name "alpha.txt" and its data.
  // No extra fields are written, so for example a compressed size of 1200 puts beta at 1239.
  const uint32_t betaOffset = 30 + 9 + alphaSize;
  // Each case damages its own copy of base, so damage never accumulates from one case to the next.
  const auto changed = [&base](std::function<void(std::vector<uint8_t>&)> change) {
    std::vector<uint8_t> b = base;
    change(b);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
  };
  // Local header offsets: 4 version, 6–7 flags, 8 method, 10 time, 14 CRC, 18 and 22 sizes, 30
  // name. A central record's second record starts at dir + 46 + 9, and its local offset field is
  // at +42.
  const Case cases[] = {
      {"sound", base},
      {"local name", changed([](auto& b) { b[30] = 'A'; })},
      {"local crc", changed([](auto& b) { b[14] ^= 1; })},
      {"local compressed size", changed([](auto& b) { PutLe32(b, 18, qrvl::bytes::ReadLe32(b, 18) + 1); })},
      {"local uncompressed size", changed([](auto& b) { PutLe32(b, 22, qrvl::bytes::ReadLe32(b, 22) + 1); })},
      {"local method", changed([](auto& b) { PutLe16(b, 8, 0); })},
      {"local descriptor flag", changed([](auto& b) { b[6] |= 0x08; })},
      {"local encryption flag", changed([](auto& b) { b[6] |= 0x01; })},
      {"local utf-8 flag", changed([](auto& b) { b[7] |= 0x08; })},
      {"local compression hint", changed([](auto& b) { b[6] |= 0x02; })},
      {"local time", changed([](auto& b) { b[10] ^= 0x20; })},
      {"local version needed", changed([](auto& b) { PutLe16(b, 4, 45); })},
      {"directory crc", changed([dir](auto& b) { b[dir + 16] ^= 1; })},
      {"directory method", changed([dir](auto& b) { PutLe16(b, dir + 10, 0); })},
      {"two records, one entry", changed([dir](auto& b) { PutLe32(b, dir + 46 + 9 + 42, 0); })},
      {"an entry inside another's data", changed([&](auto& b) {
         // Stretches alpha's compressed size so its data ends where beta's data ends: beta's
         // header start, plus 30 and the 8-byte name "beta.txt", plus beta's size, minus alpha's
         // 39-byte header.
         PutLe32(b, 18, betaOffset + 30 + 8 + qrvl::bytes::ReadLe32(b, betaOffset + 18) - 39);
         // The central record gets the same size, so the overlap is the only fault and the two
         // headers still agree.
         PutLe32(b, dir + 20, qrvl::bytes::ReadLe32(b, 18));
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp / "case.zip";
    WriteFile(path, c.archive);
    // Each tool's verdict comes from its exit status alone; its output is discarded.
    const bool unzipRefuses = RunShell("unzip -tqq '" + path + "' >/dev/null 2>&1") != 0;
    const bool sevenRefuses = RunShell("7z t '" + path + "' >/dev/null 2>&1") != 0;
    const bool pythonRefuses = RunShell("/usr/bin/python3 '" + (tmp / "test.py") + "' '" + path + "'") != 0;
    ZipReader reader;
    // Refusing means either Open fails or extracting some entry, without a password, fails.
    bool weRefuse = reader.Open(c.archive) != ZipError::None;
    for (size_t i = 0; !weRefuse && i < reader.Entries().size(); ++i) {
      std::vector<uint8_t> out;
      weRefuse = reader.Extract(i, out) != ZipError::None;
    }
    // Our reader refuses exactly when at least one tool does.
    EXPECT_EQ(weRefuse, unzipRefuses || sevenRefuses || pythonRefuses)
        << "unzip " << unzipRefuses << ", 7z " << sevenRefuses << ", python " << pythonRefuses;
  }
}

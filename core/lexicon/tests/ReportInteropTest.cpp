// The report archive and other zip programs: what the starter writes opens
// with Info-ZIP unzip, 7z and Python's zipfile under the report password, and
// a report they wrote is continued by the starter. Linux only: it runs them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lexicon/ReportSession.h"

using namespace qrvl::lexicon;
namespace fs = std::filesystem;

namespace {

// The archive's file operations on the Linux file system.
class DiskFiles : public ReportFiles {
 public:
  // Only regular files count, so a folder at the path reads as missing.
  bool Exists(const std::string& path) override { return fs::is_regular_file(path); }
  // Reads the whole file. If it cannot be opened, this returns false and leaves bytes untouched.
  bool Read(const std::string& path, std::vector<uint8_t>& bytes) override {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
  }
  // Returns null if fopen fails, so the archive sees a failed create rather than a writer without
  // a file.
  std::unique_ptr<ReportFileWriter> Create(const std::string& path) override {
    auto w = std::make_unique<Writer>(path);
    return w->ok ? std::move(w) : nullptr;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    // On POSIX, std::rename replaces an existing target, which lets a new archive take the old
    // one's place.
    return std::rename(from.c_str(), to.c_str()) == 0;
  }
  bool Delete(const std::string& path) override { return std::remove(path.c_str()) == 0; }

 private:
  struct Writer : ReportFileWriter {
    // ok records whether fopen succeeded; Create checks it before handing the writer out.
    explicit Writer(const std::string& path) : f(std::fopen(path.c_str(), "wb")), ok(f != nullptr) {}
    // Closes only if Close was not called first, because Close sets f to null.
    ~Writer() override {
      if (f) std::fclose(f);
    }
    bool Write(std::span<const uint8_t> b) override { return std::fwrite(b.data(), 1, b.size(), f) == b.size(); }
    bool Flush() override { return std::fflush(f) == 0; }
    // Reports the fclose result and clears f so the destructor does not close the file twice.
    bool Close() override {
      const bool closed = std::fclose(f) == 0;
      f = nullptr;
      return closed;
    }
    std::FILE* f;
    bool ok;
  };
};

// Runs a command through popen with stderr merged into the output. A non-zero exit status appends
// "[command failed]", which the tests search for.
std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (::pclose(p) != 0) out += "\n[command failed]";
  }
  return out;
}

class ReportInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps separate runs apart. The temp subfolder is where the session writes its
    // archives.
    dir_ = fs::temp_directory_path() / ("qrvl-report-interop-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "temp");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  DiskFiles files_;
  // The folder callback returns the temp subfolder with a trailing slash. It reads dir_ only when
  // called, by which time SetUp has set it.
  ReportSession session_{ReportSessionSetup{&files_, [this] { return (dir_ / "temp").string() + "/"; }, {}, {}}};
  fs::path dir_;
};

}  // namespace

// Builds a report with one rehearsal entry and one 5000-byte result. unzip checks and extracts it
// with the password and must fail with a wrong one, and 7z checks it. Python's zipfile must see
// the comment "pupil 7\tlesson 3" (the first two OpenReport arguments joined by a tab), both names
// and the full result.
TEST_F(ReportInterop, OurReportOpensWithUnzip7zAndPython) {
  ASSERT_EQ(session_.OpenReport("pupil 7", "lesson 3", "42"), "OK");
  ASSERT_EQ(session_.AddRehearsalEntry("huis", "house"), "OK");
  const std::string result = Path("result.txt");
  const std::string content(5000, 'r');
  std::ofstream(result, std::ios::binary) << content;
  ASSERT_EQ(session_.StoreReportEntry("ex1", result), "OK");
  const std::string archive = session_.ReportPath();
  const std::string pw = std::string(kReportPassword);

  const std::string unzip = Shell("unzip -P " + pw + " -t '" + archive + "'");
  EXPECT_NE(unzip.find("No errors detected"), std::string::npos) << unzip;
  EXPECT_EQ(Shell("unzip -p -P " + pw + " '" + archive + "' rehearsal.txt"), "huis\thouse\r\n");
  EXPECT_EQ(Shell("unzip -p -P " + pw + " '" + archive + "' ex1_100000"), content);
  // A wrong password must make unzip exit with a failure.
  EXPECT_NE(Shell("unzip -P wrongpass -t '" + archive + "'").find("[command failed]"), std::string::npos);

  const std::string sevenZip = Shell("7z t -p" + pw + " '" + archive + "'");
  EXPECT_NE(sevenZip.find("Everything is Ok"), std::string::npos) << sevenZip;

  const std::string python = Shell(
      "/usr/bin/python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(repr(z.comment), sorted(z.namelist()), len(z.read(\"ex1_100000\", pwd=sys.argv[2].encode())))' '" +
      archive + "' " + pw);
  EXPECT_EQ(python, "b'pupil 7\\tlesson 3' ['ex1_100000', 'rehearsal.txt'] 5000\n");
}

// Info-ZIP writes the archive with the comment "K1\tK2" (-z reads it from stdin) under the report
// password. ContinueReport must then take the keys from the comment and the list from
// rehearsal.txt. The next ex2 store follows the existing 100003 entry as 100004.
TEST_F(ReportInterop, AReportWrittenByInfoZipIsContinued) {
  std::ofstream(Path("rehearsal.txt"), std::ios::binary) << "boom\ttree\r\nhuis\thouse\r\n";
  std::ofstream(Path("ex2_100003"), std::ios::binary) << "earlier result";
  const std::string saved = Path("saved.qrvlrpt");
  const std::string made = Shell("cd '" + dir_.string() + "' && printf 'K1\\tK2' | zip -q -z -P " +
                                 std::string(kReportPassword) + " saved.qrvlrpt rehearsal.txt ex2_100003");
  ASSERT_TRUE(fs::exists(saved)) << made;

  EXPECT_EQ(session_.ContinueReport(saved, "9"), "OK");
  EXPECT_EQ(session_.Key1(), "K1");
  EXPECT_EQ(session_.Key2(), "K2");
  EXPECT_EQ(session_.SendRehearsalList(), "\"boom\ttree\",\"huis\thouse\"");
  const std::string result = Path("result.txt");
  std::ofstream(result) << "next";
  EXPECT_EQ(session_.StoreReportEntry("ex2", result), "OK");
  EXPECT_EQ(Shell("unzip -p -P " + std::string(kReportPassword) + " '" + session_.ReportPath() + "' ex2_100004"),
            "next");
  // The entry zip wrote is still readable after the session rewrote the archive.
  EXPECT_EQ(Shell("unzip -p -P " + std::string(kReportPassword) + " '" + session_.ReportPath() + "' ex2_100003"),
            "earlier result");
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ToolCommandLine.h"
#include "ToolFiles.h"

using namespace qrvl::tools;
namespace fs = std::filesystem;

namespace {

// What a tool's parser sees of a command line: each argument, "=VALUE" after
// an option that took one, "!" where a value was missing.
struct Walked {
  std::vector<std::string> Seen;
  bool Help = false;
};

Walked Walk(std::vector<std::string> line) {
  line.insert(line.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : line) argv.push_back(a.data());
  Arguments args(static_cast<int>(argv.size()), argv.data());
  Walked w;
  while (args.Next()) {
    std::string seen = (args.IsOption() ? "option " : "operand ") + args.Current();
    std::string value;
    if (args.Is("--label")) seen += args.TakeValue(value) ? "=" + value : "!";
    w.Seen.push_back(seen);
  }
  w.Help = args.HelpAsked();
  return w;
}

TEST(Arguments, OptionsOperandsValuesAndHelp) {
  struct Case {
    std::vector<std::string> line;
    std::vector<std::string> seen;
    bool help;
  };
  const Case cases[] = {
      {{}, {}, false},
      {{"a", "-", "--x", "-y"}, {"operand a", "operand -", "option --x", "option -y"}, false},
      {{"--label", "L", "f"}, {"option --label=L", "operand f"}, false},
      {{"f", "--label"}, {"operand f", "option --label!"}, false},
      // A value is taken as it is, even one that looks like the help option.
      {{"--label", "--help", "f"}, {"option --label=--help", "operand f"}, false},
      // Help ends the walk: what follows is not looked at.
      {{"a", "--help", "--bogus"}, {"operand a"}, true},
      {{"-h"}, {}, true},
  };
  for (const Case& c : cases) {
    const Walked w = Walk(c.line);
    EXPECT_EQ(w.Seen, c.seen) << testing::PrintToString(c.line);
    EXPECT_EQ(w.Help, c.help) << testing::PrintToString(c.line);
  }
}

struct RunResult {
  int Code;
  bool Ran;
  std::string Out, Err;
};

RunResult RunWith(std::vector<std::string> line) {
  static const Tool kTool{"tool", "Usage: tool [--strict] NAME\n"};
  line.insert(line.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : line) argv.push_back(a.data());
  RunResult r{0, false, "", ""};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.Code = kTool.Run(
      static_cast<int>(argv.size()), argv.data(),
      [](Arguments& args) -> Outcome<> {
        std::vector<std::string> names;
        while (args.Next()) {
          if (args.Is("--strict")) continue;
          if (args.IsOption()) return args.Unknown();
          names.push_back(args.Current());
        }
        if (names.size() != 1) return Fail("one name is needed");
        return Done();
      },
      [&r] {
        r.Ran = true;
        return 7;
      });
  r.Out = testing::internal::GetCapturedStdout();
  r.Err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(Tool, HelpUsageErrorOrRun) {
  RunResult r = RunWith({"--help"});
  EXPECT_EQ(r.Code, kExitOk);
  EXPECT_FALSE(r.Ran);
  EXPECT_EQ(r.Out, "Usage: tool [--strict] NAME\n");

  // The help wins over what is wrong after it, not over what is wrong before it.
  EXPECT_EQ(RunWith({"--help", "--bogus"}).Code, kExitOk);
  r = RunWith({"--bogus", "--help"});
  EXPECT_EQ(r.Code, kExitUsage);
  EXPECT_EQ(r.Err, "tool: unknown option --bogus (see --help)\n");
  EXPECT_TRUE(r.Out.empty());

  r = RunWith({"a", "b"});
  EXPECT_EQ(r.Code, kExitUsage);
  EXPECT_FALSE(r.Ran);
  EXPECT_EQ(r.Err, "tool: one name is needed (see --help)\n");

  r = RunWith({"--strict", "a"});
  EXPECT_EQ(r.Code, 7);
  EXPECT_TRUE(r.Ran);
  EXPECT_TRUE(r.Err.empty());
}

TEST(InFolder, SeparatorOnlyWhereNeeded) {
  struct Case {
    const char* folder;
    const char* joined;
  };
  const Case cases[] = {
      {"", "x.txt"},         {"out/", "out/x.txt"},   {"/", "/x.txt"},
#ifdef _WIN32
      {"out", "out\\x.txt"}, {"out\\", "out\\x.txt"}, {"C:", "C:x.txt"}, {"C:\\", "C:\\x.txt"},
#else
      {"out", "out/x.txt"}, {"a\\b", "a\\b/x.txt"},  // a backslash is part of a name here
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(InFolder(c.folder, "x.txt"), c.joined) << c.folder;
}

class WriteWholeFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("qrvl_tool_common_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Content(const fs::path& p) {
    if (!fs::is_regular_file(p)) return "<no file>";
    const Outcome<std::string> read = ReadWholeFile<std::string>(p.string());
    return read ? *read : "<unreadable>";
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path folder_;
};

TEST_F(WriteWholeFileTest, ReplacesOnlyWhenAskedAndLeavesNoPartFile) {
  const std::string path = (folder_ / "out.bin").string();
  const std::vector<uint8_t> first = {'o', 'n', 'e', 0x00, 0x1A};
  const std::vector<uint8_t> second = {'t', 'w', 'o'};
  ASSERT_TRUE(WriteWholeFile(path, first, false));
  EXPECT_EQ(Content(path), std::string("one\0\x1a", 5));
  EXPECT_TRUE(FileExists(path));

  const Outcome<> kept = WriteWholeFile(path, second, false);
  EXPECT_FALSE(kept);
  EXPECT_EQ(kept.Message(), path + " exists");
  EXPECT_EQ(Content(path), std::string("one\0\x1a", 5)) << "kept when not to be replaced";

  ASSERT_TRUE(WriteWholeFile(path, second, true));
  EXPECT_EQ(Content(path), "two");
  ASSERT_TRUE(WriteWholeFile(path, {}, true));
  EXPECT_EQ(Content(path), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}

TEST_F(WriteWholeFileTest, AFolderThatIsNotThereWritesNothing) {
  const std::string path = (folder_ / "missing" / "out.bin").string();
  const Outcome<> written = WriteWholeFile(path, std::vector<uint8_t>{1, 2, 3}, true);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.Message().rfind("cannot create " + path + ".part: ", 0), 0u) << written.Message();
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(Names().empty());
  const Outcome<std::string> read = ReadWholeFile<std::string>(path);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.Message(), "cannot read " + path + ": " + std::strerror(ENOENT));
}

// The user's own files beside a target: a "<name>.part" of theirs, and one
// that is a link to a file elsewhere. Neither is written, and both stay.
TEST_F(WriteWholeFileTest, ThePartFileHasANameOfItsOwnAndNeverFollowsALink) {
  const std::string target = (folder_ / "x").string();
  const fs::path outside = folder_ / "outside.txt";
  std::ofstream(folder_ / "x.part") << "the user's own";
  std::ofstream(outside) << "elsewhere";
  std::error_code ec;
  fs::create_symlink(outside, folder_ / "x.1.part", ec);
  const bool linked = !ec;
  Outcome<std::unique_ptr<PartFile>> created = PartFile::Create(target);
  ASSERT_TRUE(created) << created.Message();
  std::unique_ptr<PartFile> part = std::move(created).Value();
  EXPECT_EQ(part->Path(), (folder_ / (linked ? "x.2.part" : "x.1.part")).string());
  ASSERT_TRUE(part->Write(std::vector<uint8_t>{'n', 'e', 'w'}));
  const Outcome<> committed = part->Commit(false);
  ASSERT_TRUE(committed) << committed.Message();
  EXPECT_EQ(Content(target), "new");
  EXPECT_EQ(Content(folder_ / "x.part"), "the user's own");
  EXPECT_EQ(Content(outside), "elsewhere");
  EXPECT_FALSE(fs::exists(folder_ / (linked ? "x.2.part" : "x.1.part")));

  // Dropped without Commit: its file goes, nothing else.
  created = PartFile::Create(target);
  ASSERT_TRUE(created) << created.Message();
  part = std::move(created).Value();
  const std::string path = part->Path();
  ASSERT_TRUE(part->Write(std::vector<uint8_t>{'x'}));
  part.reset();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Content(target), "new");

  // A target that came into being after the check: not replaced, and the
  // part file goes.
  created = PartFile::Create(target);
  ASSERT_TRUE(created) << created.Message();
  part = std::move(created).Value();
  ASSERT_TRUE(part->Write(std::vector<uint8_t>{'y'}));
  const Outcome<> refused = part->Commit(false);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Message(), target + " exists");
  EXPECT_FALSE(fs::exists(part->Path()));
  EXPECT_EQ(Content(target), "new");
}

// Only a file (or a link, which is replaced itself) ever gives up its name;
// a folder never, full or empty; without replacing, nothing that exists.
TEST_F(WriteWholeFileTest, OnlyAFileIsEverReplaced) {
  fs::create_directories(folder_ / "empty-folder");
  fs::create_directories(folder_ / "folder" / "inside");
  std::ofstream(folder_ / "file") << "old";
  std::ofstream(folder_ / "elsewhere") << "kept";
  std::error_code ec;
  fs::create_symlink(folder_ / "no-such-target", folder_ / "dangling", ec);
  struct Case {
    const char* name;
    bool replace;
    const char* why;  // after the path; empty when written
  };
  const Case cases[] = {
      {"empty-folder", true, " is a folder"},
      {"folder", true, " is a folder"},
      {"file", false, " exists"},
      {"file", true, ""},
      {"new", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.replace ? " replaced" : ""));
    const std::string path = (folder_ / c.name).string();
    const std::string before = fs::is_regular_file(path) ? Content(path) : "";
    const Outcome<> written = WriteWholeFile(path, std::vector<uint8_t>{'n'}, c.replace);
    EXPECT_EQ(written.Ok(), *c.why == '\0');
    EXPECT_EQ(written.Message(), *c.why == '\0' ? "" : path + c.why);
    if (written) {
      EXPECT_EQ(Content(path), "n");
    } else if (fs::is_regular_file(path)) {
      EXPECT_EQ(Content(path), before);
    }
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "empty-folder"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
  if (!ec) {
    // A link is there even when what it points to is not: it is never taken for absent.
    EXPECT_TRUE(FileExists((folder_ / "dangling").string()));
    EXPECT_FALSE(WriteWholeFile((folder_ / "dangling").string(), std::vector<uint8_t>{'n'}, false).Ok());
    EXPECT_FALSE(fs::exists(folder_ / "no-such-target"));
  }
  for (const std::string& name : Names()) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

// The reason a file was not read, and the line a tool shows for a file the
// user named: the reason only for a file refused for what it is.
TEST_F(WriteWholeFileTest, ReadRegularFileReadsFilesOnlyAndOnlyUpToItsLimit) {
  std::ofstream(folder_ / "ten") << "0123456789";
  fs::create_directories(folder_ / "folder");
  struct Case {
    std::string path;
    uint64_t limit;
    const char* why;  // empty when read
    bool refused;
  };
  std::vector<Case> cases = {
      {(folder_ / "ten").string(), 10, "", false},
      {(folder_ / "ten").string(), 9, "it is larger than the 9 bytes read here", true},
      {(folder_ / "ten").string(), 1, "it is larger than the 1 byte read here", true},
      {(folder_ / "missing").string(), 10, "there is no such file", false},
      {(folder_ / "folder").string(), 10, "it is a folder", true},
  };
#ifndef _WIN32
  // A pipe nobody writes to would block a plain open for ever; a device never ends.
  constexpr const char* kDevice = "it is a device, pipe or socket, not a file";
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  cases.push_back({(folder_ / "pipe").string(), 10, kDevice, true});
  cases.push_back({"/dev/zero", 10, kDevice, true});
  std::error_code ec;
  fs::create_symlink("/dev/zero", folder_ / "zero-link", ec);
  if (!ec) cases.push_back({(folder_ / "zero-link").string(), 10, kDevice, true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const bool read = *c.why == '\0';
    const Outcome<std::vector<uint8_t>> bytes = ReadRegularFile(c.path, c.limit);
    ASSERT_EQ(bytes.Ok(), read);
    EXPECT_EQ(bytes.Message(), c.why);
    if (read) {
      EXPECT_EQ(*bytes, std::vector<uint8_t>({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    }

    const Outcome<std::vector<uint8_t>> input = ReadInputFile(c.path, c.limit);
    ASSERT_EQ(input.Ok(), read);
    if (!read) {
      EXPECT_EQ(input.Message(), "cannot read " + c.path + (c.refused ? std::string(": ") + c.why : ""));
    }
  }
}

// A table and its memo file are replaced together or not at all: refused
// before anything is written when one target is a folder; when writing the
// second one fails (a file size limit stands in for a full disk), both old
// files stay as they were and nothing is left beside them.
TEST_F(WriteWholeFileTest, FilesThatBelongTogetherAreReplacedTogether) {
  const std::string table = (folder_ / "T.DBF").string(), memo = (folder_ / "T.DBT").string();
  std::ofstream(table) << "old table";
  std::ofstream(memo) << "old memo";
  const std::vector<uint8_t> newTable(100, 't'), newMemo(5000, 'm');
  const Outcome<> replaced = ReplaceFilesTogether({{table, newTable}, {memo, newMemo}});
  ASSERT_TRUE(replaced) << replaced.Message();
  EXPECT_EQ(Content(table), std::string(100, 't'));
  EXPECT_EQ(Content(memo), std::string(5000, 'm'));
  EXPECT_EQ(Names().size(), 2u);

  std::ofstream(table) << "old table";
  const std::string folder = (folder_ / "F.DBT").string();
  fs::create_directories(folder);
  const Outcome<> refused = ReplaceFilesTogether({{table, newTable}, {folder, newMemo}});
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Message(), folder + " is a folder: nothing was written");
  EXPECT_EQ(Content(table), "old table");
  EXPECT_TRUE(fs::is_directory(folder));
  fs::remove(folder);
  EXPECT_EQ(Names().size(), 2u);

#ifndef _WIN32
  std::ofstream(memo, std::ios::trunc) << "old memo";
  int message[2];
  ASSERT_EQ(::pipe(message), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Outcome<> written = ReplaceFilesTogether({{table, newTable}, {memo, newMemo}});
    const ssize_t told = ::write(message[1], written.Message().data(), written.Message().size());
    ::_exit(written.Ok() || told < 0 ? 0 : 1);
  }
  ::close(message[1]);
  char told[200] = "";
  const ssize_t length = ::read(message[0], told, sizeof told);
  ::close(message[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  // The memo's own failure, passed on as it was.
  EXPECT_EQ(std::string(told, length > 0 ? static_cast<size_t>(length) : 0u),
            "cannot write " + memo + ".part: " + std::strerror(EFBIG));
  EXPECT_EQ(Content(table), "old table");
  EXPECT_EQ(Content(memo), "old memo");
  EXPECT_EQ(Names().size(), 2u);
#endif
}

}  // namespace

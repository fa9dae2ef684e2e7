#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
      [](Arguments& args) -> std::string {
        std::vector<std::string> names;
        while (args.Next()) {
          if (args.Is("--strict")) continue;
          if (args.IsOption()) return args.Unknown();
          names.push_back(args.Current());
        }
        return names.size() == 1 ? "" : "one name is needed";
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
    std::string s;
    return ReadWholeFile(p.string(), s) ? s : "<unreadable>";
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

  EXPECT_FALSE(WriteWholeFile(path, second, false));
  EXPECT_EQ(Content(path), std::string("one\0\x1a", 5)) << "kept when not to be replaced";

  ASSERT_TRUE(WriteWholeFile(path, second, true));
  EXPECT_EQ(Content(path), "two");
  ASSERT_TRUE(WriteWholeFile(path, {}, true));
  EXPECT_EQ(Content(path), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}

TEST_F(WriteWholeFileTest, AFolderThatIsNotThereWritesNothing) {
  const std::string path = (folder_ / "missing" / "out.bin").string();
  EXPECT_FALSE(WriteWholeFile(path, std::vector<uint8_t>{1, 2, 3}, true));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(Names().empty());
}

}  // namespace

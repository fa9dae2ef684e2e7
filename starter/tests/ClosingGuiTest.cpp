// Leaving the starter: the report the player built up is offered for saving,
// the archive goes once the starter closes, and the close is asked while the
// player's window is open. Start.exe runs as a user runs it; the player
// simulator plays the course player's part.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "Files.h"
#include "SimulatorScript.h"
#include "StarterWorld.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;

namespace {

constexpr const char* kRetryQuestion = "The report could not be saved.\r\nDo you want to try again?";

std::optional<std::string> FileContent(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!qrvl::win::TryReadFileBytes(path, bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

// A line the simulator printed, back as the bytes it stands for.
std::string Unshown(const std::string& shown) {
  const qrvl::tools::Outcome<std::string> bytes = qrvl::simulator::ExpandText(shown, {});
  EXPECT_TRUE(bytes) << bytes.Message();
  return bytes ? *bytes : std::string();
}

// The player simulator beside Start.exe, with its script and its output in
// files of the world.
class PlayerSimulator {
 public:
  // Script lines are the bytes to send or the commands; they are written
  // with the simulator's escapes, so paths and tabs need no care.
  PlayerSimulator(const std::string& folder, const std::vector<std::string>& lines) {
    static int count = 0;
    const std::string base = folder + "\\player" + std::to_string(++count);
    output_ = base + ".out";
    std::string script;
    for (const std::string& line : lines) script += qrvl::simulator::ShowText(line) + "\r\n";
    WriteFile(base + ".txt", script);
    process_ = std::make_unique<ChildProcess>(
        PathFromEnvironment("QRVL_PLAYER_SIMULATOR"),
        "--find-timeout 20000 --output \"" + output_ + "\" --script \"" + base + ".txt\"");
  }
  // Runs to its end; true when every request went through and every expectation held.
  bool Succeeds() {
    const std::optional<DWORD> code = process_->WaitForExit(kWindowTimeout);
    EXPECT_EQ(code, 0u) << Transcript();
    return code == 0u;
  }
  bool WaitForLine(const std::string& line) {
    return WaitUntil([&] { return Contains(ReadLines(output_), line); });
  }
  // The replies in the order they came.
  std::vector<std::string> Replies() const {
    std::vector<std::string> replies;
    for (const std::string& line : ReadLines(output_))
      if (line.rfind("reply: ", 0) == 0) replies.push_back(Unshown(line.substr(7)));
    return replies;
  }
  std::string Transcript() const {
    std::string all;
    for (const std::string& line : ReadLines(output_)) all += line + "\n";
    return all;
  }
  ChildProcess& Process() { return *process_; }

 private:
  std::string output_;
  std::unique_ptr<ChildProcess> process_;
};

class ClosingWorld : public StarterWorld {
 protected:
  // Start.exe on a test-only course: the end area of its start screen ends the session.
  HWND StartStarter() { return StartAtStartScreen("QRVL_DEMO_COURSE_TESTONLY"); }
  void ClickEndArea(HWND main) { ClickAt(main, SpotMiddle(qrvl::menu::StartTarget::End)); }

  // A report as the player leaves it: opened, one rehearsal entry, one
  // result stored. Keeps the archive's bytes; its path.
  std::string MakeReport() {
    WriteFile(world_ / "result.txt", "score 7 of 10");
    PlayerSimulator player(world_.Path(),
                           {"0\tI\tlearner\tcourse\t{window}", "expect OK", "0\tR\thuis\thouse", "expect OK",
                            "0\tS\tex1\t" + (world_ / "result.txt"), "expect OK", "0\tV\t-\t-"});
    if (!player.Succeeds()) return {};
    archive_ = player.Replies().back();
    const std::optional<std::string> bytes = FileContent(archive_);
    EXPECT_TRUE(bytes.has_value()) << archive_;
    archiveBytes_ = bytes.value_or("");
    return archive_;
  }
  bool ArchiveExists() const { return ::GetFileAttributesA(archive_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  HWND SaveDialog() { return WaitForSystemDialog(); }
  void CancelDialog(HWND dialog) {
    ASSERT_NE(dialog, nullptr);
    ClickButton(::GetDlgItem(dialog, IDCANCEL));
  }
  // The system's question whether to replace the chosen file, answered yes.
  void ConfirmOverwrite(HWND saveDialog) {
    HWND prompt = WaitForSystemDialog(saveDialog);
    ASSERT_NE(prompt, nullptr);
    HWND yes = FindChild(prompt, "Button", "&Yes");
    ASSERT_NE(yes, nullptr) << "not the overwrite prompt";
    ClickButton(yes);
  }

  bool Ended() {
    const std::optional<DWORD> code = start_->WaitForExit(kWindowTimeout);
    EXPECT_EQ(code, 0u) << "the starter did not end";
    return code == 0u;
  }
  // Every message the starter had when this was asked has been handled.
  void Settle(HWND main) {
    DWORD_PTR r = 0;
    ::SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  }

  std::string archive_;
  std::string archiveBytes_;
};

}  // namespace

TEST_F(ClosingWorld, WithoutAReportTheEndClosesAtOnce) {
  HWND main = StartStarter();
  ASSERT_NE(main, nullptr);
  // Requests that open no report; "V" is refused without one.
  PlayerSimulator player(world_.Path(), {"0\tT\tA\tword", "0\tV\t-\t-", "expect *"});
  ASSERT_TRUE(player.Succeeds());
  ClickEndArea(main);
  EXPECT_TRUE(Ended()) << "a question was asked";
}

TEST_F(ClosingWorld, SavedReportIsACopyOfTheArchive) {
  HWND main = StartStarter();
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(MakeReport().empty());
  ClickEndArea(main);
  HWND question = Question(kSaveQuestion);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(WindowText(question), "Quorvel");
  EXPECT_EQ(WindowText(FindChild(question, "TBrowserPlugInSpeedButton", "Yes")), "Yes");
  Answer(question, true);
  ChooseFile(SaveDialog(), world_ / "my report");  // the extension is added
  ASSERT_TRUE(Ended());
  EXPECT_EQ(FileContent(world_ / "my report.qrvlrpt"), archiveBytes_);
  EXPECT_FALSE(ArchiveExists());
}

TEST_F(ClosingWorld, NoSaveDeclinedOrCancelledStillDeletesTheArchive) {
  for (bool cancelDialog : {false, true}) {
    SCOPED_TRACE(cancelDialog ? "dialog cancelled" : "save declined");
    HWND main = StartStarter();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(MakeReport().empty());
    ClickEndArea(main);
    AnswerQuestion(kSaveQuestion, cancelDialog);
    if (cancelDialog) CancelDialog(SaveDialog());
    ASSERT_TRUE(Ended());
    EXPECT_FALSE(ArchiveExists());
  }
}

TEST_F(ClosingWorld, ExistingFileIsReplacedAfterTheSystemAsks) {
  HWND main = StartStarter();
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(MakeReport().empty());
  const std::string target = world_ / "old.qrvlrpt";
  WriteFile(target, std::string(4096, 'x'));  // longer than the archive: no old bytes may stay
  ClickEndArea(main);
  AnswerQuestion(kSaveQuestion, true);
  HWND dialog = SaveDialog();
  ChooseFile(dialog, target);
  ConfirmOverwrite(dialog);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(FileContent(target), archiveBytes_);
}

// The chosen folder does not exist, so nothing can be written there: the
// retry question; "no" gives up, and the archive goes all the same.
TEST_F(ClosingWorld, FailedCopyGivenUpDeletesTheArchive) {
  HWND main = StartStarter();
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(MakeReport().empty());
  ClickEndArea(main);
  AnswerQuestion(kSaveQuestion, true);
  ChooseFile(SaveDialog(), world_ / "no such folder\\report.qrvlrpt");
  AnswerQuestion(kRetryQuestion, false);
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(ArchiveExists());
  EXPECT_EQ(::GetFileAttributesA((world_ / "no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Another program holds the chosen file: the retry question. "Yes" shows the
// dialog again with the name chosen last; once the file is free, the copy is made.
TEST_F(ClosingWorld, FailedCopyTriedAgainSaves) {
  HWND main = StartStarter();
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(MakeReport().empty());
  const std::string target = world_ / "held.qrvlrpt";
  WriteFile(target, "held");
  qrvl::win::UniqueFile held(
      ::CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.Valid());
  ClickEndArea(main);
  AnswerQuestion(kSaveQuestion, true);
  HWND dialog = SaveDialog();
  ChooseFile(dialog, target);
  ConfirmOverwrite(dialog);
  HWND retry = Question(kRetryQuestion);
  held.Reset();
  Answer(retry, true);
  dialog = SaveDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return WindowText(::GetDlgItem(dialog, kFileNameBox)) == "held.qrvlrpt"; }))
      << WindowText(::GetDlgItem(dialog, kFileNameBox));
  ClickButton(::GetDlgItem(dialog, IDOK));
  ConfirmOverwrite(dialog);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(FileContent(target), archiveBytes_);
  EXPECT_FALSE(ArchiveExists());
}

// While the player's window is open the close is asked; a refused close
// keeps the archive, which the player goes on using.
TEST_F(ClosingWorld, RefusedCloseWhileThePlayerRunsKeepsTheArchive) {
  HWND main = StartStarter();
  ASSERT_NE(main, nullptr);
  PlayerSimulator player(world_.Path(), {"0\tI\tlearner\tcourse\t{window}", "0\tV\t-\t-", "wait 120000"});
  ASSERT_TRUE(WaitUntil([&] { return player.Replies().size() == 2; })) << player.Transcript();
  archive_ = player.Replies()[1];
  ASSERT_TRUE(ArchiveExists()) << archive_;

  ClickEndArea(main);
  AnswerQuestion(kSaveQuestion, false);
  AnswerQuestion(kCloseQuestion, false);
  Settle(main);
  EXPECT_TRUE(start_->Running());
  EXPECT_TRUE(ArchiveExists()) << "the archive went while the starter stays";
  PlayerSimulator later(world_.Path(), {"0\tR\thuis\thouse", "expect OK", "0\tV\t-\t-"});
  ASSERT_TRUE(later.Succeeds());
  EXPECT_EQ(later.Replies().back(), archive_);

  // The next end offers the report again; this time the close goes through.
  ClickEndArea(main);
  AnswerQuestion(kSaveQuestion, false);
  AnswerQuestion(kCloseQuestion, true);
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(ArchiveExists());
}

// A whole session as the player runs it: report, lookups, media and its
// playback, rehearsal list, stored results; then the end item of the menu
// saves the report where the harness checks it with another zip reader.
TEST_F(ClosingWorld, WholeSessionIsSavedAsAReport) {
  const std::string saved = PathFromEnvironment("QRVL_SESSION_REPORT");
  ::DeleteFileA(saved.c_str());
  MakeCourse("QRVL_DEMO_COURSE");
  WriteFile(world_ / "lexicon.csv",
            "word,text1,text2,text3,categories,media,mediatype\r\n"
            "huis,house,het huis,noun,\"A,B\",huis.mp3,mp3\r\n"
            "boom,tree,de boom,noun,A,,\r\n");
  WriteFile(world_ / "huis.mp3", "ID3 a short sound");
  ChildProcess builder(PathFromEnvironment("QRVL_LEXICON_BUILDER"),
                       "\"" + (world_ / "lexicon.csv") + "\" \"" + (world_ / "Lexicon") + "\"");
  ASSERT_EQ(builder.WaitForExit(kWindowTimeout), 0u);
  WriteFile(world_ / "r1.txt", "first result");
  WriteFile(world_ / "r2.txt", "second result");
  char temp[MAX_PATH + 1] = {};
  ::GetTempPathA(sizeof temp, temp);

  HWND main = RunStarter();
  ASSERT_NE(main, nullptr);
  PlayerSimulator player(world_.Path(), {"0\tI\tlearner 7\tcourse A\t{window}",
                                         "expect OK",
                                         "0\tT\tA\thuis",
                                         "expect 5\t8\t4\tmp3\thousehet huisnoun",
                                         "0\tT\tB\tHUIS",
                                         "expect-prefix 5\t8\t4\tmp3\t",
                                         "0\tT\tC\thuis",
                                         "expect *",
                                         "0\tM\tA\thuis",
                                         std::string("expect-prefix ") + temp + "Quorvel\\~tempo",
                                         "{window}\t3\tSTART\t{reply}\tDO_DELETE",
                                         "expect OK",
                                         "0\t3\tSTOP\t-",
                                         "expect-no-reply",
                                         "expect-notice EOF",
                                         "0\tR\thuis\thouse",
                                         "0\tR\tboom\ttree",
                                         "0\tR\tHUIS\tHOUSE",
                                         "0\t-\tboom\ttree",
                                         "0\tR\tkat\tcat",
                                         "0\tL\t-\t-",
                                         "expect \"huis\thouse\",\"kat\tcat\"",
                                         "0\tS\tex1\t" + (world_ / "r1.txt"),
                                         "expect OK",
                                         "0\tS\tex1\t" + (world_ / "r2.txt"),
                                         "expect OK",
                                         "0\tV\t-\t-"});
  ASSERT_TRUE(player.Succeeds());
  const std::vector<std::string> replies = player.Replies();
  const std::string media = replies[4];
  EXPECT_EQ(::GetFileAttributesA(media.c_str()), INVALID_FILE_ATTRIBUTES) << "played with DO_DELETE: " << media;
  EXPECT_EQ(::GetFileAttributesA((world_ / "r1.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "stored, so deleted";
  archive_ = replies.back();
  archiveBytes_ = FileContent(archive_).value_or("");
  ASSERT_FALSE(archiveBytes_.empty()) << archive_;

  // The end item of the menu, as a user reaches it.
  ASSERT_TRUE(ShowsPicture(main, 0, 0, startup::kMainStartPicture));
  ASSERT_TRUE(ShowMenu(main));
  ASSERT_TRUE(ClickItem(main, kEndItem));
  AnswerQuestion(kSaveQuestion, true);
  ChooseFile(SaveDialog(), saved);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(FileContent(saved), archiveBytes_);
  EXPECT_FALSE(ArchiveExists());
}

// The lexicon service of a running Start.exe, asked as the course player asks
// it: WM_COPYDATA requests to the hidden lexicon window, replies and notices
// back to a window of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "LexiconTableWriter.h"
#include "PlayerClient.h"
#include "StarterWorld.h"
#include "dbase/MemoFile.h"
#include "lexicon/ReportArchive.h"
#include "startup/ContentPaths.h"
#include "zip/ZipReader.h"

using namespace qrvl::test;
using namespace qrvl::simulator;
using qrvl::lexiconbuilder::LexiconEntry;

namespace {

const std::string kSound = "ID3\x03 a sound that is not one";
const std::string kPicture = "\xff\xd8\xff a picture";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The lexicon table beside the starter in `folder`, and the dBASE IV memo
// file the tests write beside it.
std::string TableIn(const std::string& folder) {
  return qrvl::startup::ContentPath(folder, qrvl::startup::kLexiconTable);
}
std::string MemoIn(const std::string& folder) {
  return qrvl::dbase::MemoPathFor(TableIn(folder), qrvl::dbase::MemoLayout::DbaseIV);
}

std::vector<LexiconEntry> CourseLexicon() {
  std::vector<LexiconEntry> e(6);
  e[0].Word = "huis";
  e[0].Texts[0] = "het huis";
  e[0].Texts[1] = "the house";
  e[0].Texts[2] = "la maison";
  e[0].Categories = "A,B";
  e[0].BlobType = "mp3";
  e[0].Blob = Bytes(kSound);
  e[1].Word = "huis";
  e[1].Texts[0] = "huis in X";
  e[1].Categories = "BX";
  e[2].Word = "\xe9\xe9n";  // één, in ANSI
  e[2].Texts[0] = "\xe9\xe9n";
  e[2].Texts[1] = "one";
  e[2].Categories = "A";
  e[3].Word = "leeg";
  e[4].Word = "beeld";
  e[4].Texts[0] = "picture";
  e[4].BlobType = "jpg";
  e[4].Blob = Bytes(kPicture);
  e[5].Word = "stil";
  e[5].BlobType = "mp3";
  return e;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class LexiconService : public StarterWorld {
 protected:
  void SetUp() override {
    MakeCourse();
    WriteLexicon(CourseLexicon());
  }
  // The lexicon table beside the starter in `folder` (the world's course when not given).
  void WriteLexicon(const std::vector<LexiconEntry>& entries, std::string folder = {}) {
    if (folder.empty()) folder = world_.Path();
    const qrvl::tools::Outcome<qrvl::lexiconbuilder::TableFiles> files =
        qrvl::lexiconbuilder::WriteLexiconTable(entries, qrvl::lexiconbuilder::MemoFormat::DbaseIV, {});
    ASSERT_TRUE(files) << files.Message();
    const std::string table = TableIn(folder);
    ::CreateDirectoryA(table.substr(0, table.rfind('\\')).c_str(), nullptr);
    WriteFile(table, std::string(files->Dbf.begin(), files->Dbf.end()));
    WriteFile(MemoIn(folder), std::string(files->Memo.begin(), files->Memo.end()));
  }
  // Starts Start.exe and waits for its lexicon window.
  HWND StartStarter() {
    EXPECT_NE(RunStarter(), nullptr) << "no menu window";
    HWND lexicon = WaitForLexiconWindow();
    EXPECT_NE(lexicon, nullptr) << "no lexicon window";
    return lexicon;
  }
  // Asks the starter to close and waits, handling the notices it sends.
  bool CloseStarter(PlayerClient& client) {
    HWND main = FindWindowOf(kMainClass);
    if (main) ::PostMessageA(main, WM_CLOSE, 0, 0);
    return client.PumpUntil([&] { return !start_->Running(); }, std::chrono::seconds(20));
  }
  // Opens a report for the player; the archive's path, or nothing.
  std::optional<std::string> OpenReport(PlayerClient& player, HWND lexicon) {
    if (player.Ask(lexicon, "0\tI\tk1\tk2\t" + player.Number()) != "OK") return std::nullopt;
    return player.Ask(lexicon, "0\tV\tx\tx");
  }
  HWND FindWindowOf(const char* cls) {
    auto windows = TopLevelWindows(start_->Id(), cls);
    return windows.empty() ? nullptr : windows.front();
  }
};

// A running starter with a report open for the player, as before the player
// stores results; result_ is where the player writes a result file.
class ReportService : public LexiconService {
 protected:
  void SetUp() override {
    LexiconService::SetUp();
    lexicon_ = StartStarter();
    ASSERT_NE(lexicon_, nullptr);
    archive_ = OpenReport(player_, lexicon_);
    ASSERT_TRUE(archive_);
  }

  PlayerClient player_;
  HWND lexicon_ = nullptr;
  std::optional<std::string> archive_;
  const std::string result_ = world_ / "result.txt";
};

}  // namespace

TEST_F(LexiconService, RequestsAreAnsweredAsTheProtocolSays) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  struct Case {
    std::string request;
    std::optional<std::string> reply;  // nothing: no reply at all
  };
  const Case cases[] = {
      {"12\tT\t \thuis", "8\t9\t9\tmp3\thet huisthe housela maison"},
      {"12\tt\t \t Huis ", "8\t9\t9\tmp3\thet huisthe housela maison"},  // trimmed, any case, kind in lower case
      {"0\tT\tX\thuis", "9\t0\t0\t\thuis in X"},                         // category skips the first record
      {"0\tT\tA\thuis", "8\t9\t9\tmp3\thet huisthe housela maison"},
      {"0\tT\ta\thuis", "*"},  // categories compare with case
      {"0\tT\tQ\thuis", "*"},
      {"0\tT\t \t\xc9\xc9N", "3\t3\t0\t\t\xe9\xe9none"},  // ANSI letters without case
      {"0\tT\t \tleeg", "0\t0\t0\t\t"},
      {"0\tT\t \tonbekend", "*"},
      {"0\tQ\ta\tb", "*"},
      {"0\t T\ta\thuis", "*"},
      {"0\tTT\ta\thuis", "*"},
      {"0\tT\thuis", std::nullopt},  // two tabs only
      {"-5\tT\t \thuis", std::nullopt},
      {"abc\tT\t \thuis", std::nullopt},
      {"1\tT", std::nullopt},
      {"0\tT\t\thuis", std::nullopt},  // empty category field
      {"0\tR\ta\tb", "*"},             // no report open yet
      {"0\t-\ta\tb", "*"},
      {"0\tL\ta\tb", "*"},
      {"0\tS\ta\tb", "*"},
      {"0\tV\ta\tb", "*"},
      {"0\t3\tPROGRESS_SUPPORTED\tx", "OK"},
      {"0\t3\t pause \tx", "OK"},
      {"0\t3\tSET_OFFSET=10-20\tx", std::nullopt},
      {"0\t3\tREWIND\tx", std::nullopt},
      {"0\t3\tSTOP\tx", std::nullopt},  // idle: nothing to end
      {"0\t3\tSTART\tC:\\no such file.mp3", "*"},
      {"0\tT\t \t" + std::string(100000, '\xe9'), "*"},  // huge field with high bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 40));
    const std::vector<std::string> got = player.Send(lexicon, c.request);
    if (c.reply) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], *c.reply);
    } else {
      EXPECT_TRUE(got.empty()) << got.front();
    }
  }
  EXPECT_TRUE(std::all_of(player.Senders.begin(), player.Senders.end(), [&](HWND h) { return h == lexicon; }))
      << "replies carry the lexicon window's handle";
  EXPECT_TRUE(start_->Running());
}

TEST_F(LexiconService, RepliesGoToTheRequestsWindowAndABadTargetIsHarmless) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient asking, answered;
  EXPECT_EQ(asking.Send(lexicon, "0\tT\t \tleeg", answered.Handle()).size(), 0u);
  EXPECT_TRUE(answered.PumpUntil([&] { return !answered.TakeLate().empty() || answered.Senders.size() == 1; },
                                 std::chrono::seconds(5)));
  // A reply target that is no window is dropped without harm.
  EXPECT_TRUE(
      asking.Send(lexicon, "0\tT\t \tleeg", reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ffffff0))).empty());
  EXPECT_EQ(asking.Ask(lexicon, "0\tT\t \tleeg"), "0\t0\t0\t\t");
}

TEST_F(LexiconService, APlayerThatHangsDoesNotHangTheStarter) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  // A window whose thread stops taking messages.
  HANDLE stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND hung = nullptr;
  std::thread thread([&] {
    PlayerClient frozen;
    hung = frozen.Handle();
    ::WaitForSingleObject(stop, 60000);
  });
  ASSERT_TRUE(WaitUntil([&] { return hung != nullptr; }));
  PlayerClient player;
  const auto t0 = std::chrono::steady_clock::now();
  player.Send(lexicon, "0\tT\t \thuis", hung);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(waited, std::chrono::seconds(15)) << "the reply to a hung window is given up";
  // This thread took no message while the starter waited on the hung window:
  // for a moment the system could take it for hung as well and drop the next
  // reply. Taking the messages now shows it is alive.
  player.PumpUntil([] { return true; }, std::chrono::milliseconds(0));
  EXPECT_EQ(player.Ask(lexicon, "0\tT\t \tleeg"), "0\t0\t0\t\t");
  ::SetEvent(stop);
  thread.join();
  ::CloseHandle(stop);
}

TEST_F(LexiconService, MediaAnswersAreTemporaryFilesOfTheEntrysType) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  const std::optional<std::string> first = player.Ask(lexicon, "0\tM\t \thuis");
  const std::optional<std::string> second = player.Ask(lexicon, "0\tm\tA\tHUIS");
  const std::optional<std::string> picture = player.Ask(lexicon, "0\tM\t \tbeeld");
  ASSERT_TRUE(first && second && picture);
  const std::string folder = PlayerTempFolder();
  EXPECT_EQ(first->substr(0, folder.size() + 7), folder + "\\~tempo");
  EXPECT_EQ(first->substr(first->size() - 4), ".mp3");
  EXPECT_NE(*first, *second);
  EXPECT_EQ(picture->substr(picture->size() - 4), ".jpg");
  EXPECT_EQ(ReadFileText(*first), kSound);
  EXPECT_EQ(ReadFileText(*second), kSound);
  EXPECT_EQ(ReadFileText(*picture), kPicture);
  EXPECT_EQ(player.Ask(lexicon, "0\tM\t \tonbekend"), "*");
  // An empty memo gives an empty file and no reply.
  EXPECT_TRUE(player.Send(lexicon, "0\tM\t \tstil").empty());
  for (const std::string& f : {*first, *second, *picture}) ::DeleteFileA(f.c_str());
}

TEST_F(LexiconService, PlaybackEndsWithEofAndDeletesOnlyThePlayersOwnFiles) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player, notified;
  const std::optional<std::string> media = player.Ask(lexicon, "0\tM\t \thuis");
  ASSERT_TRUE(media);
  const std::string outside = world_ / "mine.mp3";
  WriteFile(outside, "not the player's");

  // START answers first; a second START ends the first playback with "EOF".
  EXPECT_EQ(player.Ask(lexicon, notified.Number() + "\t3\tSTART\t" + *media + "\t do_delete "), "OK");
  EXPECT_TRUE(notified.TakeLate().empty());
  EXPECT_EQ(player.Ask(lexicon, player.Number() + "\t3\tstart\t" + outside + "\tDO_DELETE"), "OK");
  EXPECT_TRUE(notified.PumpUntil([&] { return notified.Senders.size() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(notified.TakeLate(), std::vector<std::string>{"EOF"});
  EXPECT_FALSE(Exists(*media)) << "the player's media file is deleted when its playback ends";

  // A START of a missing file leaves the running playback alone.
  EXPECT_EQ(player.Send(lexicon, player.Number() + "\t3\tSTART\tC:\\none.mp3"), std::vector<std::string>{"*"});
  // STOP: "EOF" to the notify window (here the asking one), but a file
  // outside the player's folder is never deleted.
  EXPECT_EQ(player.Send(lexicon, "0\t3\tSTOP\tx"), std::vector<std::string>{"EOF"});
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(player.Send(lexicon, "0\t3\tSTOP\tx").empty());
}

TEST_F(LexiconService, ARequestSentWhileHandlingAReplyIsServed) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player, notified;
  std::vector<std::string> nested;
  // On "EOF", the player at once asks for a word: a request nested inside
  // the starter's handling of the STOP.
  notified.OnReceive = [&](const std::string& text) {
    if (text == "EOF") nested = player.Send(lexicon, "0\tT\t \tleeg");
  };
  const std::string file = world_ / "sound.mp3";
  WriteFile(file, "x");
  EXPECT_EQ(player.Ask(lexicon, notified.Number() + "\t3\tSTART\t" + file), "OK");
  player.Send(lexicon, "0\t3\tSTOP\tx");
  EXPECT_TRUE(notified.PumpUntil([&] { return !nested.empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(nested, std::vector<std::string>{"0\t0\t0\t\t"});
}

TEST_F(LexiconService, APendingPlaybackEndsWhenTheStarterEnds) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  const std::optional<std::string> media = player.Ask(lexicon, "0\tM\t \thuis");
  ASSERT_TRUE(media);
  EXPECT_EQ(player.Ask(lexicon, player.Number() + "\t3\tSTART\t" + *media + "\tDO_DELETE"), "OK");
  ASSERT_TRUE(CloseStarter(player)) << "the starter did not end";
  EXPECT_EQ(player.TakeLate(), std::vector<std::string>{"EOF"});
  EXPECT_FALSE(Exists(*media));
}

// A course reached through the drive question is served from the table
// beside the program, not from one on the course's drive.
TEST_F(LexiconService, TheTableBesideTheProgramServesACourseOnAnotherDrive) {
  // The course and its lexicon on the CD ...
  const std::string cd = std::getenv("QRVL_CD_KNOWN");
  CopyTree(world_.Path(), cd);
  struct Cleanup {
    std::string root;
    ~Cleanup() {
      for (const char* d : {"UI", "about", "help", "content", "Lexicon"}) RemoveTree(root + "\\" + d);
    }
  } cleanup{cd};
  // ... and beside the program, in a folder without a course, a lexicon of one other word.
  TempFolder program;
  LexiconEntry zolder;
  zolder.Word = "zolder";
  zolder.Texts[0] = "de zolder";
  zolder.Texts[1] = "the attic";
  zolder.Texts[2] = "le grenier";
  WriteLexicon({zolder}, program.Path());

  start_ = std::make_unique<ChildProcess>(InstallStarter(program.Path()), "", program.Path());
  HWND dialog = WaitForWindow(start_->Id(), kDialogClass, "Select...");
  ASSERT_NE(dialog, nullptr) << "no drive question";
  ASSERT_GE(::SendMessageA(FindChild(dialog, "ComboBox", nullptr), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(cd.c_str())),
            0);
  ClickButton(FindChild(dialog, "Button", "OK"));
  ASSERT_NE(WaitForWindow(start_->Id(), kMainClass), nullptr) << "the course on the CD did not start";
  HWND lexicon = WaitForLexiconWindow();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  EXPECT_EQ(player.Ask(lexicon, "0\tT\t \tzolder"), "9\t9\t10\t\tde zolderthe atticle grenier");
  EXPECT_EQ(player.Ask(lexicon, "0\tT\t \thuis"), "*") << "the table on the course's drive was read";
}

TEST_F(LexiconService, AMissingTableAnswersStarAndTheWindowGoesOn) {
  ::DeleteFileA(TableIn(world_.Path()).c_str());
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  EXPECT_EQ(player.Ask(lexicon, "0\tT\t \thuis"), "*");
  EXPECT_EQ(player.Ask(lexicon, "0\tM\t \thuis"), "*");
  EXPECT_EQ(player.Ask(lexicon, "0\t3\tPROGRESS_SUPPORTED\tx"), "OK");
}

TEST_F(LexiconService, DamagedTablesAnswerStar) {
  struct Case {
    const char* name;
    std::function<void(std::string& dbf, std::string& memo)> damage;
  };
  const Case cases[] = {
      {"table cut in its header", [](std::string& dbf, std::string&) { dbf.resize(40); }},
      {"table cut in the records", [](std::string& dbf, std::string&) { dbf.resize(dbf.size() - 300); }},
      {"memo file cut", [](std::string&, std::string& memo) { memo.resize(600); }},
      {"memo block past the end",
       [](std::string& dbf, std::string&) {
         const size_t at = dbf.find("   1");  // the first memo's block number
         if (at != std::string::npos) dbf.replace(at, 4, "9999");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dbf = ReadFileText(TableIn(world_.Path())), memo = ReadFileText(MemoIn(world_.Path()));
    c.damage(dbf, memo);
    TempFolder course;
    CopyTree(world_.Path(), course.Path());
    WriteFile(TableIn(course.Path()), dbf);
    WriteFile(MemoIn(course.Path()), memo);
    ChildProcess start(InstallStarter(course.Path()), "", course.Path());
    ASSERT_NE(WaitForWindow(start.Id(), kMainClass), nullptr);
    HWND lexicon = WaitForLexiconWindow();
    ASSERT_NE(lexicon, nullptr);
    PlayerClient player;
    const std::optional<std::string> media = player.Ask(lexicon, "0\tM\t \thuis");
    ASSERT_TRUE(media);
    if (*media != "*") {
      EXPECT_EQ(ReadFileText(*media), kSound);  // what is answered is right
      ::DeleteFileA(media->c_str());
    }
    EXPECT_TRUE(player.Ask(lexicon, "0\tT\t \tstil").has_value());
    EXPECT_TRUE(start.Running());
    start.Kill();
  }
}

TEST_F(LexiconService, StartUpDeletesLeftOverSoundsOnly) {
  const std::string folder = PlayerTempFolder();
  ::CreateDirectoryA(folder.c_str(), nullptr);
  WriteFile(folder + "\\~tempo0.mp3", "old");
  WriteFile(folder + "\\SONG.MP3", "old");
  WriteFile(folder + "\\~tempo0.jpg", "kept");
  WriteFile(folder + "\\~tempo7.QRVL_REP", "kept");
  ::SetFileAttributesA((folder + "\\SONG.MP3").c_str(), FILE_ATTRIBUTE_HIDDEN);
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  EXPECT_FALSE(Exists(folder + "\\~tempo0.mp3"));
  EXPECT_FALSE(Exists(folder + "\\SONG.MP3"));
  EXPECT_TRUE(Exists(folder + "\\~tempo0.jpg"));
  EXPECT_TRUE(Exists(folder + "\\~tempo7.QRVL_REP"));
  ::DeleteFileA((folder + "\\~tempo0.jpg").c_str());
  ::DeleteFileA((folder + "\\~tempo7.QRVL_REP").c_str());
}

TEST_F(LexiconService, StartUpCreatesAMissingPlayerFolder) {
  const std::string folder = PlayerTempFolder();
  RemoveTree(folder);
  ASSERT_FALSE(Exists(folder));
  ASSERT_NE(StartStarter(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Exists(folder); }));
}

TEST_F(LexiconService, AReportKeepsTheRehearsalListAndResultFiles) {
  HWND lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  EXPECT_EQ(player.Ask(lexicon, "0\tI\tpupil 7\tlesson 3\t" + player.Number()), "OK");
  const std::optional<std::string> archive = player.Ask(lexicon, "0\tV\tx\tx");
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->substr(0, PlayerTempFolder().size()), PlayerTempFolder());
  EXPECT_EQ(player.Ask(lexicon, "0\tR\thuis\thouse"), "OK");
  EXPECT_EQ(player.Ask(lexicon, "0\tR\tHUIS\tHouse"), "OK");
  EXPECT_EQ(player.Ask(lexicon, "0\tR\tboom\ttree"), "OK");
  EXPECT_EQ(player.Ask(lexicon, "0\t-\tBOOM\tTREE"), "OK");
  EXPECT_EQ(player.Ask(lexicon, "0\tL\tx\tx"), "\"huis\thouse\"");
  const std::string result = world_ / "result.txt";
  for (int i = 0; i < 6; ++i) {
    WriteFile(result, "result " + std::to_string(i));
    EXPECT_EQ(player.Ask(lexicon, "0\tS\tex1\t" + result), "OK");
    EXPECT_FALSE(Exists(result));
  }
  WriteFile(result, "kept");
  EXPECT_EQ(player.Ask(lexicon, "0\tS\tsub\\ex1\t" + result), "*");  // refused: the file stays
  EXPECT_TRUE(Exists(result));

  // The archive as the player reads it: password, comment, entries.
  const std::string bytes = ReadFileText(*archive);
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  qrvl::zip::ZipReader reader;
  ASSERT_EQ(reader.Open(data), qrvl::zip::ZipError::None);
  EXPECT_EQ(reader.Comment(), "pupil 7\tlesson 3");
  std::vector<std::string> names;
  for (const auto& e : reader.Entries()) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ex1_100001", "ex1_100002", "ex1_100003", "ex1_100004", "ex1_100005",
                                             "rehearsal.txt"}));
  std::vector<uint8_t> out;
  ASSERT_EQ(reader.Extract("ex1_100005", out, qrvl::lexicon::kReportPassword), qrvl::zip::ZipError::None);
  EXPECT_EQ(std::string(out.begin(), out.end()), "result 5");
  ASSERT_EQ(reader.Extract("rehearsal.txt", out, qrvl::lexicon::kReportPassword), qrvl::zip::ZipError::None);
  EXPECT_EQ(std::string(out.begin(), out.end()), "huis\thouse\r\n");

  // Continuing a saved copy in a new run of the starter.
  const std::string saved = world_ / "saved.qrvlrpt";
  WriteFile(saved, bytes);
  start_->Kill();
  start_.reset();
  lexicon = StartStarter();
  ASSERT_NE(lexicon, nullptr);
  EXPECT_EQ(player.Ask(lexicon, "0\tL\tx\tx"), "*");
  EXPECT_EQ(player.Ask(lexicon, "0\tC\t" + saved + "\t" + player.Number()), "OK");
  EXPECT_EQ(player.Ask(lexicon, "0\tL\tx\tx"), "\"huis\thouse\"");
  WriteFile(result, "after");
  EXPECT_EQ(player.Ask(lexicon, "0\tS\tex1\t" + result), "OK");
  EXPECT_EQ(ReadFileText(saved), bytes) << "the saved report is only read";
  ::DeleteFileA(archive->c_str());
  const std::optional<std::string> second = player.Ask(lexicon, "0\tV\tx\tx");
  if (second) ::DeleteFileA(second->c_str());
}

TEST_F(ReportService, AStoreIntoAnArchiveThePlayerHoldsOpenFailsSafely) {
  WriteFile(result_, "first");
  ASSERT_EQ(player_.Ask(lexicon_, "0\tS\tex\t" + result_), "OK");
  const std::string before = ReadFileText(*archive_);

  // The player reads the archive without letting anyone replace it.
  HANDLE held = ::CreateFileA(archive_->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WriteFile(result_, "second");
  EXPECT_EQ(player_.Ask(lexicon_, "0\tS\tex\t" + result_), "*");
  EXPECT_TRUE(Exists(result_)) << "a result that was not stored stays";
  ::CloseHandle(held);
  EXPECT_EQ(ReadFileText(*archive_), before) << "the archive is as it was";
  EXPECT_FALSE(Exists(*archive_ + ".new"));
  EXPECT_EQ(player_.Ask(lexicon_, "0\tS\tex\t" + result_), "OK");
  ::DeleteFileA(archive_->c_str());
}

// The demo course's lexicon, made by the lexicon builder from its CSV file,
// read back through the starter.
TEST_F(StarterWorld, DemoCourseLexiconAnswersFromItsTable) {
  MakeCourse();
  ChildProcess start(Exe(), "", world_.Path());
  ASSERT_NE(WaitForWindow(start.Id(), kMainClass), nullptr);
  HWND lexicon = WaitForLexiconWindow();
  ASSERT_NE(lexicon, nullptr);
  PlayerClient player;
  const std::pair<const char*, const char*> cases[] = {
      {"0\tT\t \thuis", "8\t9\t18\twav\thet huisthe housede huizen (plural)"},
      {"0\tT\tNUM\t\xc9\xc9N", "3\t3\t11\t\t\xe9\xe9nonehet getal 1"},
      {"0\tT\t \tbank", "7\t9\t0\t\tde bankthe bench"},
      {"0\tT\tB\tbank", "7\t8\t15\t\tde bankthe bankwaar je geld is"},
      {"0\tT\t \tfiets", "8\t11\t23\tjpg\tde fietsthe bicycle\"op de fiets\" = by bike"},
      {"0\tT\tV\thuis", "*"},
  };
  for (const auto& [request, reply] : cases) EXPECT_EQ(player.Ask(lexicon, request), reply) << request;
  const std::optional<std::string> sound = player.Ask(lexicon, "0\tM\t \tzee");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->substr(sound->size() - 4), ".wav");
  EXPECT_EQ(ReadFileText(*sound).substr(0, 4), "RIFF");
  ::DeleteFileA(sound->c_str());
}

// A store whose new archive cannot be written (here: a folder sits where it
// would go) keeps the old archive with every earlier result, and the result.
TEST_F(ReportService, AStoreThatCannotWriteKeepsEverything) {
  for (const char* text : {"one", "two"}) {
    WriteFile(result_, text);
    ASSERT_EQ(player_.Ask(lexicon_, "0\tS\tex\t" + result_), "OK");
  }
  const std::string before = ReadFileText(*archive_);
  ASSERT_TRUE(::CreateDirectoryA((*archive_ + ".new").c_str(), nullptr));
  WriteFile(result_, "three");
  EXPECT_EQ(player_.Ask(lexicon_, "0\tS\tex\t" + result_), "*");
  // The list cannot be saved: the user is told, the player gets no reply.
  EXPECT_TRUE(player_.Send(lexicon_, "0\tR\ta\tb", nullptr, std::chrono::seconds(2)).empty());
  HWND box = WaitForWindow(start_->Id(), kDialogClass);
  ASSERT_NE(box, nullptr);
  const auto [caption, texts] = AnswerMessageBox(box);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.find("rehearsal list") != std::string::npos; }));
  EXPECT_EQ(ReadFileText(result_), "three");
  EXPECT_EQ(ReadFileText(*archive_), before);
  ::RemoveDirectoryA((*archive_ + ".new").c_str());
  EXPECT_EQ(player_.Ask(lexicon_, "0\tS\tex\t" + result_), "OK");
  const std::string bytes = ReadFileText(*archive_);
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  qrvl::zip::ZipReader reader;
  ASSERT_EQ(reader.Open(data), qrvl::zip::ZipError::None);
  std::vector<uint8_t> out;
  for (const auto& [name, text] : {std::pair{"ex_100000", "one"}, {"ex_100001", "two"}, {"ex_100002", "three"}}) {
    ASSERT_EQ(reader.Extract(name, out, qrvl::lexicon::kReportPassword), qrvl::zip::ZipError::None) << name;
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
  }
  ASSERT_EQ(reader.Extract("rehearsal.txt", out, qrvl::lexicon::kReportPassword), qrvl::zip::ZipError::None);
  EXPECT_EQ(std::string(out.begin(), out.end()), " \r\n") << "the list was not saved";
  ::DeleteFileA(archive_->c_str());
}

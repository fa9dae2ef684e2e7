// Start.exe as a user meets it: started from a course folder or a CD, with
// missing content, a second time, in Dutch. Watched through its windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "StarterWorld.h"

using namespace qrvl::test;
namespace startup = qrvl::startup;


// The window's client area takes the size of the main menu picture while it shows the start
// picture, so both pictures must share one size. The origin may be off by one pixel from exact
// centring; for example, a 1024-pixel screen and a 640-pixel client give 192.
TEST_F(StarterWorld, StartPictureIsShownCentredAtItsSize) {
  MakeCourse();
  ChildProcess start(Exe(), "", world_.Path());
  HWND main = WaitForWindow(start.Id(), kMainClass);
  ASSERT_NE(main, nullptr) << "no menu window";
  EXPECT_EQ(WindowText(main), "Quorvel");
  EXPECT_EQ(::GetWindowLongPtrA(main, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0) << "borderless";

  const Pixels expected = LoadPicture(InCourse(startup::kMainStartPicture));
  RECT client;
  ::GetClientRect(main, &client);
  EXPECT_EQ(client.right, LoadPicture(InCourse(startup::kMainPicture)).width);
  EXPECT_EQ(client.bottom, LoadPicture(InCourse(startup::kMainPicture)).height);
  POINT origin{0, 0};
  ::ClientToScreen(main, &origin);
  EXPECT_NEAR(origin.x, (::GetSystemMetrics(SM_CXSCREEN) - client.right) / 2.0, 1);
  EXPECT_NEAR(origin.y, (::GetSystemMetrics(SM_CYSCREEN) - client.bottom) / 2.0, 1);

  // The screen shows exactly the decoded start picture.
  Pixels shown;
  // The last capture is kept outside the lambda so that, on timeout, the failure message counts
  // the differing pixels of the frame that was actually seen.
  ASSERT_TRUE(WaitUntil([&] {
    shown = CaptureClient(main);
    return CountDifferentPixels(shown, 0, 0, expected) == 0;
  })) << CountDifferentPixels(shown, 0, 0, expected)
      << " pixels differ from the start picture";
}

// The first instance must already own its menu window before the second is started, or the second
// would not be a second instance.
TEST_F(StarterWorld, SecondInstanceEndsAtOnceWithoutAWindow) {
  MakeCourse();
  const std::string exe = Exe();
  ChildProcess first(exe, "", world_.Path());
  HWND main = WaitForWindow(first.Id(), kMainClass);
  ASSERT_NE(main, nullptr);

  ChildProcess second(exe, "", world_.Path());
  bool secondShowedWindow = false;
  // The second process's windows are checked on every polling round until it ends, and the flag
  // stays set once a window was seen, so even a short-lived window counts.
  const bool ended = WaitUntil([&] {
    if (!TopLevelWindows(second.Id(), nullptr, true).empty()) secondShowedWindow = true;
    return !second.Running();
  });
  ASSERT_TRUE(ended) << "the second instance keeps running";
  // The process has already ended here, so a zero wait only reads its exit code, which must be 0.
  EXPECT_EQ(second.WaitForExit(0ms), 0u);
  EXPECT_FALSE(secondShowedWindow);
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(::IsWindowVisible(main));
}

TEST_F(StarterWorld, LexiconWindowExistsHiddenWithItsClassAndCaption) {
  MakeCourse();
  ChildProcess start(Exe(), "", world_.Path());
  ASSERT_NE(WaitForWindow(start.Id(), kMainClass), nullptr);
  // The lookup is by exact class and caption over all top-level windows, as another program
  // finding this window would do it.
  HWND lexicon = ::FindWindowA("TGetLexiconInfoForm", "L O C A L   Q U O R V E L   L E X I C O N   S E R V E R");
  ASSERT_NE(lexicon, nullptr);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(lexicon, &pid);
  EXPECT_EQ(pid, start.Id());
  EXPECT_FALSE(::IsWindowVisible(lexicon));
  // Having no parent means the window is top-level, so a desktop-wide search like the one above
  // can reach it.
  EXPECT_EQ(::GetParent(lexicon), nullptr);
}

TEST_F(StarterWorld, MissingUiTextsAreReportedOnceAndTheMenuStillShows) {
  MakeCourse();
  // With the UI text file gone, the starter must still create its menu window after reporting the
  // missing file.
  ASSERT_TRUE(::DeleteFileA(InCourse(startup::kUiTextFile).c_str()));
  ChildProcess start(Exe(), "", world_.Path());
  HWND box = WaitForWindow(start.Id(), kDialogClass);
  ASSERT_NE(box, nullptr) << "no error report";
  // The box is answered here, so a second box from this process after this point would be a
  // repeated report.
  auto [caption, texts] = AnswerMessageBox(box);
  EXPECT_EQ(caption, "Quorvel");
  const bool namesFile = std::any_of(texts.begin(), texts.end(),
                                     [](const std::string& t) { return t.find("UI.txt") != std::string::npos; });
  EXPECT_TRUE(namesFile) << "the report names the file";

  HWND main = WaitForWindow(start.Id(), kMainClass);
  ASSERT_NE(main, nullptr) << "the window's creation went on";
  // Checked after the main window exists, so any later report would already be on screen.
  EXPECT_TRUE(TopLevelWindows(start.Id(), kDialogClass, true).empty()) << "reported once";
  const Pixels expected = LoadPicture(InCourse(startup::kMainStartPicture));
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, expected) == 0; }));
}

// No course beside the program: the drive question, then the content check
// of the chosen drive, in the user's language.
struct LanguageCase {
  // Primary language id, compared with the low byte of the user's LCID: 9 is English and 19 is
  // Dutch.
  int languageId;
  // Caption of the drive question dialog in this language.
  const char* dialogCaption;
  // Static label above the drive list.
  const char* label;
  // Text of the second button; the OK button reads "OK" in every language.
  const char* cancel;
  // Caption of the box that reports the missing content.
  const char* errorCaption;
  // Text the error box must contain.
  const char* errorText;
};


// Both the drive question and the error box come from this one process, so the same ChildProcess
// is watched from start to exit.
static void CheckDriveQuestionThenError(StarterWorld* self, const std::string& exe, const std::string& folder,
                                        const LanguageCase& lang) {
  // The locale comes from the test's own environment (see cmake/QrvlTesting.cmake).
  ASSERT_EQ(static_cast<int>(::GetUserDefaultLCID() & 0xFF), lang.languageId)
      << "this test needs its locale (generate nl_NL.UTF-8 with localedef)";
  ChildProcess start(exe, "", folder);
  HWND dialog = WaitForWindow(start.Id(), kDialogClass, lang.dialogCaption);
  ASSERT_NE(dialog, nullptr) << "no drive question titled " << lang.dialogCaption;
  const auto texts = ChildTexts(dialog);
  EXPECT_TRUE(Contains(texts, lang.label)) << lang.label;
  EXPECT_TRUE(Contains(texts, "OK"));
  EXPECT_TRUE(Contains(texts, lang.cancel)) << lang.cancel;

  // Choose the (empty) hard disk and confirm with the OK button.
  HWND combo = FindChild(dialog, "ComboBox", nullptr);
  ASSERT_NE(combo, nullptr);
  const char* hd = std::getenv("QRVL_HARD_DISK");
  ASSERT_NE(hd, nullptr);
  // CB_SELECTSTRING with -1 searches the whole list for an item that starts with the drive letter;
  // a result of 0 or more means the hard disk is offered and is now selected.
  ASSERT_GE(::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(hd)), 0);
  ClickButton(FindChild(dialog, "Button", "OK"));

  HWND box = WaitForWindow(start.Id(), kDialogClass, lang.errorCaption);
  ASSERT_NE(box, nullptr) << "no error titled " << lang.errorCaption;
  EXPECT_TRUE(Contains(ChildTexts(box, "Static"), lang.errorText));
  ClickButton(FindChild(box, "Button", "OK"));
  // After the error is confirmed, the program ends with code 0 and never makes its menu window.
  EXPECT_EQ(start.WaitForExit(kWindowTimeout), 0u);
  EXPECT_TRUE(TopLevelWindows(start.Id(), kMainClass).empty());
}

TEST_F(StarterWorld, MissingContentInEnglish) {
  CheckDriveQuestionThenError(this, Exe(), world_.Path(),
                              {9, "Select...", "Select CD-ROM drive:", "Cancel", "Error...", "File doesn't exist !"});
}

TEST_F(StarterWorld, MissingContentInDutch) {
  CheckDriveQuestionThenError(
      this, Exe(), world_.Path(),
      {19, "Selecteer...", "Selecteer CD-ROM drive:", "Annuleer", "Fout...", "Bestand bestaat niet !"});
}

// Deleting a single picture makes the course beside the program count as missing, so the starter
// falls back to asking for a drive.
TEST_F(StarterWorld, IncompleteCourseBesideTheProgramAsksForTheDrive) {
  MakeCourse();
  ASSERT_TRUE(::DeleteFileA(InCourse(startup::kEndPressedPicture).c_str()));
  CheckDriveQuestionThenError(this, Exe(), world_.Path(),
                              {9, "Select...", "Select CD-ROM drive:", "Cancel", "Error...", "File doesn't exist !"});
}

// No course is made, so the drive question comes at once.
TEST_F(StarterWorld, DriveQuestionWorksWithTheKeyboard) {
  ChildProcess start(Exe(), "", world_.Path());
  HWND dialog = WaitForWindow(start.Id(), kDialogClass, "Select...");
  ASSERT_NE(dialog, nullptr);
  HWND combo = FindChild(dialog, "ComboBox", nullptr);
  HWND ok = FindChild(dialog, "Button", "OK");
  HWND cancel = FindChild(dialog, "Button", "Cancel");
  // Focus is per thread, so it is read from the starter's GUI thread rather than from this
  // process.
  auto focus = [&] {
    GUITHREADINFO gti{sizeof(gti)};
    ::GetGUIThreadInfo(start.ThreadId(), &gti);
    return gti.hwndFocus;
  };
  // The drive list has the focus first; Tab walks list, OK, Cancel.
  ASSERT_TRUE(WaitUntil([&] { return focus() == combo; }));
  PostKey(combo, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return focus() == ok; }));
  PostKey(ok, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return focus() == cancel; }));
  // Esc answers Cancel: the program ends without a word.
  PostKey(cancel, VK_ESCAPE);
  // Escape ends the program with code 0 and leaves no dialog behind, not even an error box.
  EXPECT_EQ(start.WaitForExit(kWindowTimeout), 0u);
  EXPECT_TRUE(TopLevelWindows(start.Id(), kDialogClass).empty());
}

TEST_F(StarterWorld, EnterConfirmsTheDriveQuestion) {
  ChildProcess start(Exe(), "", world_.Path());
  HWND dialog = WaitForWindow(start.Id(), kDialogClass, "Select...");
  ASSERT_NE(dialog, nullptr);
  HWND combo = FindChild(dialog, "ComboBox", nullptr);
  const char* hd = std::getenv("QRVL_HARD_DISK");
  ASSERT_GE(::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(hd)), 0);
  // Enter on the list acts as OK, which the error box for the empty hard disk proves.
  PostKey(combo, VK_RETURN);
  HWND box = WaitForWindow(start.Id(), kDialogClass, "Error...");
  ASSERT_NE(box, nullptr) << "Enter did not confirm the drive";
  ClickButton(FindChild(box, "Button", "OK"));
  EXPECT_EQ(start.WaitForExit(kWindowTimeout), 0u);
}

TEST_F(StarterWorld, CloseBoxOfTheDriveQuestionEndsSilently) {
  ChildProcess start(Exe(), "", world_.Path());
  HWND dialog = WaitForWindow(start.Id(), kDialogClass, "Select...");
  ASSERT_NE(dialog, nullptr);
  ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(start.WaitForExit(kWindowTimeout), 0u);
}

TEST_F(StarterWorld, ChoosingTheCdWithTheCourseStartsIt) {
  // The course on the CD, the program in a folder without content.
  const std::string cd = std::string(std::getenv("QRVL_CD_KNOWN")) + "\\";
  // The course is copied to the drive root; cd.substr(0, 2) is the bare drive letter with its
  // colon.
  CopyTree(PathFromEnvironment("QRVL_DEMO_COURSE"), cd.substr(0, 2));
  struct Cleanup {
    std::string root;
    ~Cleanup() {
      // The directories are removed from the drive root, because cd ends with a backslash.
      for (const char* d : {"UI", "about", "help", "content", "Lexicon"}) RemoveTree(root + d);
    }
  } cleanup{cd};

  ChildProcess start(Exe(), "", world_.Path());
  HWND dialog = WaitForWindow(start.Id(), kDialogClass, "Select...");
  ASSERT_NE(dialog, nullptr);
  HWND combo = FindChild(dialog, "ComboBox", nullptr);
  // Items begin with the drive letter, so a prefix search on the letter finds the disc's entry.
  ASSERT_GE(::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(cd.substr(0, 2).c_str())),
            0);
  // The list shows the disc's label beside the letter.
  char item[256] = {};
  ::SendMessageA(combo, WM_GETTEXT, sizeof item, reinterpret_cast<LPARAM>(item));
  // The expected label is the harness disc's own volume label.
  EXPECT_NE(std::string(item).find("qv_frans1"), std::string::npos) << item;
  ClickButton(FindChild(dialog, "Button", "OK"));
  HWND main = WaitForWindow(start.Id(), kMainClass);
  ASSERT_NE(main, nullptr);
  // The start picture expected on screen is the one from the disc's content, which proves the
  // course was loaded from the chosen drive.
  const Pixels expected = LoadPicture(startup::ContentPath(cd.substr(0, 2), startup::kMainStartPicture));
  EXPECT_TRUE(WaitUntil([&] { return CountDifferentPixels(CaptureClient(main), 0, 0, expected) == 0; }));
}

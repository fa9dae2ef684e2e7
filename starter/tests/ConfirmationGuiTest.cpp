// The yes/no dialog, asked in this process on a thread of its own and driven
// with real pointer and key input.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <thread>

#include "ConfirmationDialog.h"
#include "StarterContext.h"
#include "TestSupport.h"
#include "UiTexts.h"
#include "startup/ContentPaths.h"

using namespace qrvl::test;
using namespace qrvl::starter;

namespace {

// Every pixel that differs from this exact value counts as text in TextPixels and TextExtent.
// Anti-aliased edges therefore count as text too.
constexpr uint32_t kBackground = 0x454545;  // RGB 69, 69, 69 as captured
// Each button is 73 by 25 pixels, so the centre sits 36 and 12 pixels in from its corner. For yes
// that gives (68, 143), inside kYesRect (32..105, 131..156).
constexpr POINT kYesCentre{32 + 36, 131 + 12};
constexpr POINT kNoCentre{208 + 36, 131 + 12};
constexpr RECT kYesRect{32, 131, 32 + 73, 131 + 25};
constexpr RECT kNoRect{208, 131, 208 + 73, 131 + 25};

// UI.txt with lines 0 to 14 filled and, when given, lines 15 to 17.
std::string UiFile(const std::vector<std::string>& captionYesNo) {
  std::string content;
  for (int i = 0; i < 15; ++i) content += "line " + std::to_string(i) + "\r\n";
  for (const std::string& line : captionYesNo) content += line + "\r\n";
  return content;
}

// GetWindowRect gives screen coordinates. Mapping both corners (two POINTs) into the parent's
// client area makes the result comparable with the client-coordinate constants above.
RECT RectInParent(HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// If WM_GETFONT returns no font, the zeroed LOGFONTA is returned: the face name is empty and the
// weight is 0, so IsBold reports false.
LOGFONTA FontOf(HWND control) {
  LOGFONTA lf{};
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
  if (font) ::GetObjectA(font, sizeof lf, &lf);
  return lf;
}
bool IsBold(HWND control) { return FontOf(control).lfWeight >= FW_BOLD; }

// Pixels of the rectangle that are not the dialog's background: the text.
int TextPixels(const Pixels& client, const RECT& r) {
  // Counts the non-background pixels in r. Two buttons with the same caption give equal counts
  // unless one is drawn bold.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += client.At(x, y) != kBackground;
  return n;
}

// The horizontal extent of the text in a band of rows.
std::pair<int, int> TextExtent(const Pixels& client, const RECT& band) {
  // Starting with first past the right edge and last before the left means a band with no text
  // returns first > last. The empty-line check relies on this.
  int first = band.right, last = band.left - 1;
  for (int y = band.top; y < band.bottom; ++y)
    for (int x = band.left; x < band.right; ++x)
      if (client.At(x, y) != kBackground) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

class ConfirmationWorld : public ::testing::Test {
 protected:
  // Posting WM_CLOSE to an open dialog lets AskConfirmation return, so the join below cannot block
  // on a dialog a failed assertion left open.
  void TearDown() override {
    // A dialog the test left open is closed, so the thread ends.
    if (dialog_ && ::IsWindow(dialog_)) ::PostMessageA(dialog_, WM_CLOSE, 0, 0);
    if (asker_.joinable()) asker_.join();
  }

  // The folder is created up to the file name's last backslash, and the table is loaded into
  // texts_ before any asking thread reads it.
  void UseUiTexts(const std::vector<std::string>& captionYesNo) {
    const StarterContext course{.ContentRoot = folder_.Path()};
    const std::string file = course.ContentPath(qrvl::startup::kUiTextFile);
    ::SHCreateDirectoryExA(nullptr, file.substr(0, file.rfind('\\')).c_str(), nullptr);
    WriteFile(file, UiFile(captionYesNo));
    LoadUiTexts(course, texts_);
  }

  // Asks the question on a thread of its own; the dialog once it is shown.
  HWND Ask(const std::string& question) {
    // Away from where the dialog comes: a button under the pointer turns bold.
    MovePointer(::GetDesktopWindow(), 0, 0);
    // Reset before each question, so in a loop Answer waits for this dialog rather than seeing the
    // previous answer.
    answered_ = false;
    asker_ = std::thread([this, question] {
      // Stored for Focus, which queries this thread's GUI state. It is atomic because the test
      // thread reads it.
      askerThread_ = ::GetCurrentThreadId();
      try {
        // An exception is kept in error_ instead of escaping the thread, which would end the
        // process. Answer reports it through EXPECT_EQ.
        answer_ = AskConfirmation(texts_, question);
      } catch (const std::exception& e) {
        error_ = e.what();
      }
      // Set only after answer_ and error_ are written. A thread that sees it as true and then
      // joins reads both safely.
      answered_ = true;
    });
    dialog_ = WaitForWindow(::GetCurrentProcessId(), kConfirmationWindowClass);
    EXPECT_NE(dialog_, nullptr) << "no dialog";
    return dialog_;
  }

  // The answer, once the dialog has gone.
  std::optional<bool> Answer() {
    // On timeout nothing is joined; TearDown closes the dialog and joins instead.
    if (!WaitUntil([&] { return answered_.load(); })) return std::nullopt;
    asker_.join();
    EXPECT_EQ(error_, "");
    EXPECT_FALSE(::IsWindow(dialog_)) << "the dialog is released";
    return answer_;
  }

  // With CWP_ALL, hidden and disabled children are found as well. The point is in dialog client
  // coordinates.
  HWND ButtonAt(POINT centre) const { return ::ChildWindowFromPointEx(dialog_, centre, CWP_ALL); }
  HWND QuestionBox() const { return FindChild(dialog_, "Edit", nullptr); }
  // The yes and no buttons have kSpeedButtonClass (the first test checks this), so the first child
  // of the plain "Button" class is the dummy.
  HWND DummyButton() const { return FindChild(dialog_, "Button", nullptr); }
  HWND Focus() const {
    GUITHREADINFO info{sizeof info};
    return ::GetGUIThreadInfo(askerThread_, &info) ? info.hwndFocus : nullptr;
  }
  // Key input goes to the foreground window's focused control, so keyboard tests wait for both
  // conditions before pressing keys.
  bool FocusOnDummyButton() {
    return WaitUntil([&] { return Focus() == DummyButton() && ::GetForegroundWindow() == dialog_; });
  }

  TempFolder folder_;
  qrvl::menu::UiTextTable texts_;  // read before the asking thread starts, not changed while it runs
  std::thread asker_;
  std::atomic<DWORD> askerThread_{0};
  std::atomic<bool> answered_{false};
  bool answer_ = false;
  std::string error_;
  HWND dialog_ = nullptr;
};

}  // namespace

TEST_F(ConfirmationWorld, LaidOutWithTheCourseTextsAndColours) {
  UseUiTexts({"Bevestiging", "Ja", "Neen"});
  HWND dialog = Ask("Wilt u uw rapport bewaren?");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(dialog), "Bevestiging");
  RECT client;
  ::GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 314);
  EXPECT_EQ(client.bottom, 162);
  RECT frame;
  ::GetWindowRect(dialog, &frame);
  // Centred within a pixel. For example, a 1920-pixel screen and a 320-pixel frame give a left
  // edge of 800.
  EXPECT_NEAR(frame.left, (::GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2.0, 1);
  EXPECT_NEAR(frame.top, (::GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2.0, 1);
  const LONG_PTR style = ::GetWindowLongPtrA(dialog, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & WS_SYSMENU, 0) << "no system menu, no close button";

  HWND yesButton = ButtonAt(kYesCentre), noButton = ButtonAt(kNoCentre);
  EXPECT_EQ(ClassName(yesButton), kSpeedButtonClass);
  EXPECT_EQ(WindowText(yesButton), "Ja");
  EXPECT_EQ(WindowText(noButton), "Neen");
  EXPECT_TRUE(SameRect(RectInParent(yesButton), kYesRect));
  EXPECT_TRUE(SameRect(RectInParent(noButton), kNoRect));
  const LOGFONTA font = FontOf(yesButton);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  // A negative height asks for a character height of 12 pixels, not a cell height.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_FALSE(IsBold(yesButton));
  EXPECT_FALSE(IsBold(noButton));

  HWND memo = QuestionBox();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(WindowText(memo), "Wilt u uw rapport bewaren?");
  // The question box spans 297 by 121 pixels. Its horizontal middle, 8 + 148.5, is the centre used
  // when checking line centring.
  EXPECT_TRUE(SameRect(RectInParent(memo), RECT{8, 8, 305, 129}));
  const LONG_PTR memoStyle = ::GetWindowLongPtrA(memo, GWL_STYLE);
  EXPECT_EQ(memoStyle & (ES_READONLY | ES_CENTER | ES_MULTILINE), ES_READONLY | ES_CENTER | ES_MULTILINE);
  EXPECT_EQ(memoStyle & (WS_TABSTOP | WS_BORDER), 0);

  HWND dummy = DummyButton();
  ASSERT_NE(dummy, nullptr);
  // At x 350 the dummy lies past the 314-pixel client width, so it holds focus without being seen.
  EXPECT_TRUE(SameRect(RectInParent(dummy), RECT{350, 136, 367, 153})) << "outside the client area";
  EXPECT_TRUE(FocusOnDummyButton());

  // Dark background; the texts in their sand colour.
  ASSERT_TRUE(WaitUntil([&] { return TextPixels(CaptureClient(dialog), kYesRect) > 0; }));
  const Pixels shot = CaptureClient(dialog);
  EXPECT_EQ(shot.At(2, 2), kBackground);
  EXPECT_EQ(shot.At(311, 159), kBackground);
  auto hasTextColour = [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t c = shot.At(x, y);
        // Each channel must be within 23 of (186, 171, 143), which allows for anti-aliased text.
        if (std::abs(int(c >> 16) - 186) < 24 && std::abs(int((c >> 8) & 0xFF) - 171) < 24 &&
            std::abs(int(c & 0xFF) - 143) < 24)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(hasTextColour(kYesRect));
  EXPECT_TRUE(hasTextColour(RECT{8, 8, 305, 40}));
}

TEST_F(ConfirmationWorld, OnlyAClickOnAButtonAnswers) {
  UseUiTexts({"Quorvel", "Yes", "No"});
  struct Case {
    POINT click;
    bool answer;
  } cases[] = {{kYesCentre, true}, {kNoCentre, false}};
  for (const Case& c : cases) {
    HWND dialog = Ask("Save?");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(FocusOnDummyButton());
    // Keys first: none of them may answer, so the click that follows decides.
    for (WORD vk : {VK_RETURN, VK_SPACE, VK_ESCAPE, VK_TAB, VK_RETURN}) PressKey(vk);
    ClickAt(dialog, 150, 60);   // on the question
    // At y 145, x 150 lies between yes (ending at 105) and no (starting at 208).
    ClickAt(dialog, 150, 145);  // between the buttons
    ClickAt(dialog, c.click.x, c.click.y);
    EXPECT_EQ(Answer(), c.answer) << c.click.x;
  }
}

TEST_F(ConfirmationWorld, PressOnAButtonAndReleaseElsewhereGivesNoAnswer) {
  UseUiTexts({"Quorvel", "Yes", "No"});
  HWND dialog = Ask("Save?");
  ASSERT_NE(dialog, nullptr);
  MovePointer(dialog, kYesCentre.x, kYesCentre.y);
  PressButton(true);
  MovePointer(dialog, 150, 60);
  PressButton(false);
  // If the press and release away from yes had answered, the result would be true. Only the click
  // on no may decide.
  ClickAt(dialog, kNoCentre.x, kNoCentre.y);
  EXPECT_EQ(Answer(), false);
}

// Both buttons carry the same caption, so the one drawn bold shows more text
// pixels than the other, and two regular ones show the same.
TEST_F(ConfirmationWorld, ButtonUnderThePointerTurnsBold) {
  // With equal captions, only boldness can make the pixel counts differ.
  UseUiTexts({"Quorvel", "Same", "Same"});
  HWND dialog = Ask("Save?");
  ASSERT_NE(dialog, nullptr);
  HWND yesButton = ButtonAt(kYesCentre), noButton = ButtonAt(kNoCentre);
  // (a > b) - (a < b) gives the sign. For example, 120 yes pixels against 100 no pixels gives 1,
  // matching a bold yes and a regular no.
  auto drawn = [&](int yesMinusNo) {  // -1, 0, 1: the sign of the difference
    return WaitUntil([&] {
      const Pixels shot = CaptureClient(dialog);
      const int yesPixels = TextPixels(shot, kYesRect), noPixels = TextPixels(shot, kNoRect);
      return yesPixels > 0 && (yesPixels > noPixels) - (yesPixels < noPixels) == yesMinusNo;
    });
  };
  struct Step {
    const char* over;
    POINT at;
    bool yesBold, noBold;
  } steps[] = {
      {"the background", {150, 150}, false, false},
      {"yes", kYesCentre, true, false},
      {"no", kNoCentre, false, true},
      {"the question", {150, 60}, false, false},
      {"yes", kYesCentre, true, false},
      {"the background", {10, 140}, false, false},
  };
  for (const Step& step : steps) {
    MovePointer(dialog, step.at.x, step.at.y);
    EXPECT_TRUE(WaitUntil([&] { return IsBold(yesButton) == step.yesBold && IsBold(noButton) == step.noBold; }))
        << "over " << step.over;
    // Boldness of the font alone is not enough; the painted pixels must also change.
    EXPECT_TRUE(drawn(int(step.yesBold) - int(step.noBold))) << "drawn over " << step.over;
  }
  ClickAt(dialog, kNoCentre.x, kNoCentre.y);
  EXPECT_EQ(Answer(), false);
}

TEST_F(ConfirmationWorld, EmptyTextsGiveButtonsThatStillAnswer) {
  UseUiTexts({});  // lines 15 to 17 missing
  for (bool yes : {true, false}) {
    HWND dialog = Ask("");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), "");
    EXPECT_EQ(WindowText(ButtonAt(kYesCentre)), "");
    const POINT at = yes ? kYesCentre : kNoCentre;
    ClickAt(dialog, at.x, at.y);
    EXPECT_EQ(Answer(), yes);
  }
}

TEST_F(ConfirmationWorld, ButtonKeysAnswerAndAltF4IsNoYes) {
  // The ampersands make J and N mnemonics, so Alt+J answers yes and Alt+N answers no. Alt+F4 is
  // expected to give no.
  UseUiTexts({"Quorvel", "&Ja", "&Neen"});
  struct Case {
    WORD vk;
    bool answer;
  } cases[] = {{'N', false}, {'J', true}, {VK_F4, false}};
  for (const Case& c : cases) {
    HWND dialog = Ask("Save?");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(FocusOnDummyButton());
    PressKey(c.vk, HeldKey::Alt);
    EXPECT_EQ(Answer(), c.answer) << c.vk;
  }
}

TEST_F(ConfirmationWorld, QuestionOfSeveralLinesIsCentredLineByLine) {
  UseUiTexts({"Quorvel", "Yes", "No"});
  HWND dialog = Ask("Short\r\nA much longer second line\r\n\r\nEnd");
  ASSERT_NE(dialog, nullptr);
  HWND memo = QuestionBox();
  // The question holds four lines, the third of them empty.
  EXPECT_EQ(::SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 4);
  // Where each line begins, in the dialog's client area.
  auto lineTop = [&](int line) {
    const LRESULT index = ::SendMessageA(memo, EM_LINEINDEX, line, 0);
    // EM_POSFROMCHAR packs the character's position into the result; HIWORD is its y in the box's
    // client coordinates, which are then mapped into the dialog.
    POINT p{0, HIWORD(::SendMessageA(memo, EM_POSFROMCHAR, index, 0))};
    ::MapWindowPoints(memo, dialog, &p, 1);
    return static_cast<int>(p.y);
  };
  // The gap between the first two line tops serves as the height of every line's band.
  const int height = lineTop(1) - lineTop(0);
  ASSERT_GT(height, 5);
  ASSERT_TRUE(WaitUntil([&] { return TextPixels(CaptureClient(dialog), RECT{8, 8, 305, 129}) > 0; }));
  const Pixels shot = CaptureClient(dialog);
  int previousFirst = 0;
  for (int line : {0, 1, 3}) {
    const auto [first, last] = TextExtent(shot, RECT{8, lineTop(line), 305, lineTop(line) + height});
    ASSERT_LE(first, last) << "line " << line << " is not drawn";
    // The middle of the drawn text must be within 4 pixels of 156.5, the box's centre.
    EXPECT_NEAR((first + last) / 2.0, 8 + 297 / 2.0, 4) << "line " << line << " is centred";
    if (line == 1) {
      // Centring makes the longer second line start at least 20 pixels further left than the short
      // first one.
      EXPECT_LT(first, previousFirst - 20) << "the longer line begins further left";
    }
    previousFirst = first;
  }
  const auto [first, last] = TextExtent(shot, RECT{8, lineTop(2), 305, lineTop(2) + height});
  // An empty band yields first > last from TextExtent's starting values.
  EXPECT_GT(first, last) << "the empty line stays empty";
  ClickAt(dialog, kYesCentre.x, kYesCentre.y);
  EXPECT_EQ(Answer(), true);
}

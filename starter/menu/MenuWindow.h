// Historical unit: MainFormUnit (TMainForm).
// The picture menu: the starter's only visible window. First the start
// picture with its hot spots, then the menu picture with three items and a
// highlight that follows the pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Picture.h"
#include "ReportSaveDialog.h"
#include "StarterContext.h"
#include "Window.h"
#include "menu/DisplayScale.h"
#include "menu/MenuGeometry.h"

namespace qrvl::starter {

class LexiconWindow;
class WebPlayerServer;

inline constexpr const char* kMainWindowClass = "TMainForm";

enum class CoursePart { Practice, Test };

class MenuWindow : public win::Window {
 public:
  // The window keeps its own copy of the start-up facts: its layout profile
  // may still make the course test-only. It asks `lexicon` about the session
  // report when the user leaves, so the lexicon window must outlive it.
  MenuWindow(StarterContext context, LexiconWindow& lexicon);

  // Creates the window hidden and runs its creation steps; a failing step is
  // reported and ends the creation there, the window exists all the same.
  void Create();
  void Show();

  // For a course with a web player: its pages are opened through the
  // loopback server instead of as files (null: the classic way).
  void SetWebPlayer(WebPlayerServer* web) { web_ = web; }

  void ApplyLayoutProfile(const std::string& root);
  void StartScreenHit(int x, int y, bool click);
  void LaunchCoursePage(CoursePart part);
  void EndSession();
  void ShowAbout();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  win::Picture MainStartImage;
  win::Picture MainImage;
  win::Picture OefenImageME;
  win::Picture OefenImageMD;
  win::Picture TestImageME;
  win::Picture TestImageMD;
  win::Picture EindeImageME;
  win::Picture EindeImageMD;
  win::Picture HighLightImage;
  ReportSaveDialog SaveDialog;

  // The pictures as the screen shows them: resampled once for each scale the
  // window takes, drawn as they are at every paint. Positions and hit tests
  // stay in the pictures' own pixels; only drawing and the pointer convert.
  struct ShownPictures {
    win::Picture Start, Main, TestOver, TestPressed, PracticeOver, PracticePressed, EndOver, EndPressed;
  };
  ShownPictures shown_;
  const win::Picture* highLightShown_ = nullptr;  // the shown copy of what HighLightImage holds
  menu::DisplayScale scale_;

  StarterContext context_;
  LexiconWindow& lexicon_;
  WebPlayerServer* web_ = nullptr;

  menu::StartScreenSpots spots_;
  bool mainStartVisible_ = true;
  int highLightLeft_ = 0;
  int highLightTop_ = 0;
  bool highLightVisible_ = true;   // visible but parked left of the window
  bool highLightPressed_ = false;  // a button went down on the highlight
  HCURSOR startCursor_ = nullptr;
  bool launchAllowed_ = false;
  bool deleteReportOnClose_ = false;  // EndSession handled the report

  void FormCreate();
  void FormDestroy();
  void LoadPictures();
  void CheckPlayerComponents();

  void MainStartImageMouseMove(int x, int y);
  void MainStartImageMouseDown(int x, int y);
  void MainImageMouseMove(int x, int y);
  void HighLightImageMouseDown();
  void HighLightImageMouseUp();
  bool OverHighLight(int x, int y) const;
  void MouseDown(int x, int y);
  void MouseUp();

  void OpenHelpPage();
  void OpenWebSite(const std::string& address);
  void SwitchToMenu();
  menu::MenuItemSizes ItemSizes() const;
  // An item's two pictures; none for MenuItem::None.
  struct ItemPictures {
    const win::Picture* PointerOver = nullptr;
    const win::Picture* Pressed = nullptr;
  };
  ItemPictures PicturesOf(menu::MenuItem item) const;
  const win::Picture* PointerOverPicture(menu::MenuItem item) const;
  const win::Picture* PressedPicture(menu::MenuItem item) const;

  void Paint(HDC dc);

  // Display scale (MenuWindowScale.cpp).
  void ApplyScale(const menu::DisplayScale& scale);
  void PlaceOnScreen();
  void DpiChanged(int dpi, const RECT& suggested);
  const win::Picture* ShownPicture(const win::Picture* original) const;
  int PictureX(LPARAM lParam) const;
  int PictureY(LPARAM lParam) const;

  // Keyboard (MenuWindowKeyboard.cpp): the highlight moved by keys is the one
  // the pointer moves; whichever moved last owns it.
  bool KeyDown(WPARAM key, LPARAM flags);
  void HighlightItem(menu::MenuItem item);
  menu::MenuItem HighlightedItem() const;
  void ActivateHighlighted();
  void StartFromKeyboard();
  void Announce(menu::MenuItem item);

  // Accessibility (MenuWindowAccessible.cpp): the name a screen reader reads
  // for the window's client area, shared with the objects handed out for it.
  std::shared_ptr<std::wstring> accessibleName_ = std::make_shared<std::wstring>();
  LRESULT AccessibleObject(WPARAM wParam, LPARAM lParam);

  // Closing (MenuWindowClosing.cpp): the session report is offered for
  // saving, and every close passes the close query.
  bool FormCloseQuery();
  void SaveReport(const std::string& report);
  void Close();
  void CloseIfAllowed();
};

}  // namespace qrvl::starter

// Historical unit: MainFormUnit (TMainForm).
// The picture menu: the starter's only visible window. First the start
// picture with its hot spots, then the menu picture with three items and a
// highlight that follows the pointer.
#pragma once

#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Picture.h"
#include "ReportSaveDialog.h"
#include "StarterContext.h"
#include "Window.h"
#include "menu/DisplayScale.h"
#include "menu/MenuGeometry.h"
#include "menu/UiTextTable.h"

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

  // Creates the window hidden and runs its creation steps. A step that fails
  // is reported: without the UI text file every text is empty; a picture that
  // cannot be read ends the picture steps (and such a window opens no course
  // part); a failed component check stops nothing. The layout profile is
  // applied in every case, and the window exists all the same.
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
  ReportSaveDialog SaveDialog;

  // A picture as the course holds it, and as the screen shows it: resampled
  // once for each scale the window takes, drawn as it is at every paint.
  // Positions and hit tests stay in the pictures' own pixels; only drawing
  // and the pointer convert.
  struct ScaledPicture {
    win::Picture Original;
    win::Picture Shown;
  };
  // An item's pictures: under the pointer, and while pressed.
  struct ItemPictures {
    ScaledPicture Over;
    ScaledPicture Pressed;
    const ScaledPicture& Of(bool pressed) const { return pressed ? Pressed : Over; }
  };
  ScaledPicture start_;                                          // the start picture
  ScaledPicture menu_;                                           // the menu picture, under the items' pictures
  std::array<ItemPictures, std::size(menu::kMenuItems)> items_;  // by ItemIndex
  menu::DisplayScale scale_;

  StarterContext context_;
  LexiconWindow& lexicon_;
  // The course's UI texts, read as the window is created; the questions it
  // asks take theirs from here.
  menu::UiTextTable texts_;
  WebPlayerServer* web_ = nullptr;

  menu::StartScreenSpots spots_;
  bool mainStartVisible_ = true;
  // The highlight: the item under the pointer (or the one the keys moved to),
  // shown with its picture under the pointer or, once pressed, its pressed
  // picture; no item, no highlight.
  struct Highlight {
    menu::MenuItem Item = menu::MenuItem::None;
    bool Pressed = false;
  };
  Highlight highlight_;
  bool buttonDownOnHighlight_ = false;  // the release belongs to the highlight
  HCURSOR startCursor_ = nullptr;
  // Two facts about launching a course part: the creation ran to its end (a
  // window whose pictures failed opens nothing), and one part was opened
  // already (the course runs in one browser window at a time).
  bool created_ = false;
  bool coursePageOpened_ = false;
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
  const ItemPictures& PicturesOf(menu::MenuItem item) const;

  void Paint(HDC dc);

  // Display scale (MenuWindowScale.cpp).
  void ApplyScale(const menu::DisplayScale& scale);
  void PlaceOnScreen();
  void DpiChanged(int dpi, const RECT& suggested);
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

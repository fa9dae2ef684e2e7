// Historical unit: MainFormUnit (TMainForm).
// The picture menu: the starter's only visible window. First the start
// picture with its hot spots, then the menu picture with three items and a
// highlight that follows the pointer.
#pragma once

#include <string>
#include <vector>

#include "Picture.h"
#include "ReportSaveDialog.h"
#include "StarterContext.h"
#include "Window.h"
#include "menu/MenuGeometry.h"

namespace qrvl::starter {

class LexiconWindow;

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

  StarterContext context_;
  LexiconWindow& lexicon_;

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
  const win::Picture* PointerOverPicture(menu::MenuItem item) const;
  const win::Picture* PressedPicture(menu::MenuItem item) const;

  void Paint(HDC dc);

  // Closing (MenuWindowClosing.cpp): the session report is offered for
  // saving, and every close passes the close query.
  bool FormCloseQuery();
  void SaveReport(const std::string& report);
  void Close();
  void CloseIfAllowed();
};

}  // namespace qrvl::starter

// The picture menu: the starter's only visible window.
#pragma once

#include <string>

#include "Picture.h"
#include "Window.h"

namespace qrvl::starter {

// Process-wide state of the starter, set by the start-up sequence.
extern std::string ContentRoot;  // without a trailing separator
extern bool KnownCdLabel;        // on a CD-ROM with an accepted label
extern bool TestOnly;            // the course has no practice part

inline constexpr const char* kMainWindowClass = "TMainForm";

class TMainForm : public win::Window {
 public:
  // Creates the window hidden and runs its creation steps; a failing step is
  // reported and ends the creation there, the window exists all the same.
  void Create();
  void Show();

  bool LaunchAllowed() const { return launchAllowed_; }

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
  bool mainStartVisible_ = true;
  bool launchAllowed_ = false;

  void FormCreate();
  void FormDestroy();
  void LoadPictures();
  void CheckPlayerComponents();
  void Paint(HDC dc);
};

}  // namespace qrvl::starter

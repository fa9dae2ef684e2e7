// Historical unit: RealisatieFormUnit (TRealisatieForm).
// The credits of the course: one picture from the CD, closed by a click.
#pragma once

#include "Picture.h"
#include "Window.h"

namespace qrvl::starter {

inline constexpr const char* kAboutWindowClass = "TRealisatieForm";

class AboutWindow : public win::Window {
 public:
  // Loads the picture and shows the window modally until it is clicked.
  void ShowModal(const std::string& picturePath);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  win::Picture RealisatieImage;
  win::Picture shown_;  // the picture at the display's scale
  bool closed_ = false;
  bool pressed_ = false;

  void RealisatieImageClick();
};

}  // namespace qrvl::starter

// Historical unit: the skin data of DynamicSkinForm (spSkinData).
// The installer's dark look, in one place for the main window and the
// dialogs: colours and font from a description stored in the program, and
// the drawing of panels, buttons and check boxes with GDI.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "Handles.h"
#include "install/SkinDescription.h"

namespace qrvl::installer {

inline constexpr int kSkinResource = 100;

class Skin {
 public:
  // The skin of this program (loaded from its resources once).
  static const Skin& Current();
  // Parses a description: [Section] lines and Key=R,G,B or Key=value lines.
  static Skin Parse(const std::string& description);

  COLORREF Colour(const std::string& section, const std::string& key, COLORREF fallback) const;
  int Number(const std::string& section, const std::string& key, int fallback) const;
  std::string Text(const std::string& section, const std::string& key, const std::string& fallback) const;

  HBRUSH BackgroundBrush() const;
  HBRUSH PanelBrush() const;
  HFONT Font(bool bold = false) const;

  void DrawPanel(HDC dc, const RECT& r) const;
  void DrawButton(const DRAWITEMSTRUCT& item) const;
  void DrawCheckItem(const DRAWITEMSTRUCT& item, const std::string& text, bool checked) const;

 private:
  install::SkinDescription description_;
  mutable win::UniqueGdiObject background_, panel_, font_, bold_;
};

}  // namespace qrvl::installer

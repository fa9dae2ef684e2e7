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
#include "menu/DisplayScale.h"

namespace qrvl::installer {

inline constexpr int kSkinResource = 100;

// The check box at the left of each item of the check list, in pixels.
inline constexpr int kCheckBoxLeft = 4;    // from the item's left edge
inline constexpr int kCheckBoxSize = 12;   // square, centred on the item's height
inline constexpr int kCheckMarkInset = 3;  // the mark: a filled square this far inside the frame
inline constexpr int kCheckTextGap = 6;    // between the box and the item's text
inline constexpr int kItemTextRightMargin = 2;
// A click this close to the item's left edge (the box with the space on both
// sides of it) toggles the item.
inline constexpr int kCheckBoxHitWidth = kCheckBoxLeft + kCheckBoxSize + kCheckTextGap;

class Skin {
 public:
  // The skin stored in this program's resources.
  static Skin FromResources();
  // Parses a description: [Section] lines and Key=R,G,B or Key=value lines.
  static Skin Parse(const std::string& description);

  COLORREF Colour(const std::string& section, const std::string& key, COLORREF fallback) const;
  int Number(const std::string& section, const std::string& key, int fallback) const;
  std::string Text(const std::string& section, const std::string& key, const std::string& fallback) const;

  // The display scale the skin draws at: its lengths and fonts are given for
  // 100%. The main window sets it; the dialogs it hands the skin to draw at
  // the same scale with the same fonts, made again for a new scale.
  void SetScale(const menu::DisplayScale& scale);
  // A length of the layout (given at 100%) at the skin's scale.
  int Scaled(int length) const { return scale_.Length(length); }

  HBRUSH BackgroundBrush() const { return static_cast<HBRUSH>(background_.Get()); }
  HBRUSH PanelBrush() const { return static_cast<HBRUSH>(panel_.Get()); }
  HFONT Font(bool bold = false) const { return static_cast<HFONT>((bold ? bold_ : font_).Get()); }

  void DrawPanel(HDC dc, const RECT& r) const;
  void DrawButton(const DRAWITEMSTRUCT& item) const;
  void DrawCheckItem(const DRAWITEMSTRUCT& item, const std::string& text, bool checked) const;

 private:
  install::SkinDescription description_;
  win::UniqueGdiObject background_, panel_, font_, bold_;
  menu::DisplayScale scale_;

  void MakeFonts();
};

}  // namespace qrvl::installer

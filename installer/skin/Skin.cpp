/*
 * Turns the skin description stored in the program into GDI brushes, fonts and colours, and draws
 * the installer's panels, owner-drawn buttons and check-list items with them. Parse reads the
 * description once, makes the two brushes from it and then the fonts. Every later colour, number
 * or text lookup goes back to the description with a fallback, so a key it lacks only changes the
 * look. SetScale remakes the fonts, and Scaled turns the layout's 100% lengths into pixels at that
 * scale.
 */
#include "Skin.h"

#include <sstream>

#include "Resources.h"
#include "text/AnsiText.h"

namespace qrvl::installer {
namespace {

std::string ResourceText(int id) {
  // The module of the running program, so the description comes from this executable's own
  // resources.
  const std::span<const uint8_t> bytes = win::RawDataResource(::GetModuleHandleA(nullptr), id);
  // One char per byte, with no conversion of the text.
  return std::string(bytes.begin(), bytes.end());
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
  // A brush is made for each call and held by the UniqueGdiObject only while FrameRect uses it.
  win::UniqueGdiObject brush(::CreateSolidBrush(colour));
  ::FrameRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  win::UniqueGdiObject brush(::CreateSolidBrush(colour));
  ::FillRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
}

}  // namespace

Skin Skin::FromResources() { return Parse(ResourceText(kSkinResource)); }

Skin Skin::Parse(const std::string& description) {
  Skin skin;
  skin.description_ = install::SkinDescription::Parse(description);
  // The brushes are made once here and not remade by SetScale, since colours do not depend on the
  // scale.
  skin.background_.Reset(::CreateSolidBrush(skin.Colour("Window", "Background", RGB(45, 45, 45))));
  skin.panel_.Reset(::CreateSolidBrush(skin.Colour("Panel", "Face", RGB(58, 58, 58))));
  skin.MakeFonts();
  return skin;
}

std::string Skin::Text(const std::string& section, const std::string& key, const std::string& fallback) const {
  return description_.Text(section, key, fallback);
}

COLORREF Skin::Colour(const std::string& section, const std::string& key, COLORREF fallback) const {
  const std::optional<install::SkinColour> c = description_.Colour(section, key);
  // When the description gives no colour, the fallback is used: with no Window Background key the
  // background stays RGB(45, 45, 45).
  return c ? RGB(c->Red, c->Green, c->Blue) : fallback;
}

int Skin::Number(const std::string& section, const std::string& key, int fallback) const {
  return description_.Number(section, key).value_or(fallback);
}

void Skin::SetScale(const menu::DisplayScale& scale) {
  // An unchanged scale keeps the fonts, so a repeated call does no GDI work.
  if (scale == scale_) return;
  scale_ = scale;
  MakeFonts();
}

void Skin::MakeFonts() {
  // Both fonts share height and face and differ only in weight. At 100% the default height gives
  // -13, a character height of 13 pixels.
  for (const bool bold : {false, true}) {
    // A negative height asks for that height of the characters, not of their cell.
    (bold ? bold_ : font_)
        .Reset(::CreateFontA(-Scaled(Number("Label", "Height", 13)), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, Text("Label", "Font", "Tahoma").c_str()));
  }
}

void Skin::DrawPanel(HDC dc, const RECT& r) const {
  ::FillRect(dc, &r, PanelBrush());
  Frame(dc, r, Colour("Panel", "Border", RGB(30, 30, 30)));
}

void Skin::DrawButton(const DRAWITEMSTRUCT& item) const {
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool focus = item.itemState & ODS_FOCUS;
  RECT r = item.rcItem;
  // A pressed button is filled darker than its face; focus is shown by the frame colour and by the
  // bold caption below.
  Fill(item.hDC, r, pressed ? Colour("Button", "Pressed", RGB(40, 40, 40)) : Colour("Button", "Face", RGB(70, 70, 70)));
  Frame(item.hDC, r,
        focus ? Colour("Button", "Focus", RGB(186, 171, 143)) : Colour("Button", "Border", RGB(120, 120, 120)));
  char caption[128] = {};
  ::GetWindowTextA(item.hwndItem, caption, sizeof caption);
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, Colour("Button", "Text", RGB(240, 240, 240)));
  // Focus draws the caption bold as well as framing the button in the focus colour.
  win::SelectedObject font(item.hDC, Font(focus));
  ::DrawTextA(item.hDC, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Skin::DrawCheckItem(const DRAWITEMSTRUCT& item, const std::string& label, bool checked) const {
  RECT r = item.rcItem;
  const bool selected = item.itemState & ODS_SELECTED;
  Fill(
      item.hDC, r,
      selected ? Colour("CheckListBox", "Selected", RGB(70, 70, 70)) : Colour("CheckListBox", "Face", RGB(36, 36, 36)));
  const int size = Scaled(kCheckBoxSize), inset = Scaled(kCheckMarkInset);
  // Centred on the item's height: for a 20-pixel item at 100%, top is r.top + (20 - 12) / 2 =
  // r.top + 4.
  RECT box{r.left + Scaled(kCheckBoxLeft), r.top + (r.bottom - r.top - size) / 2, 0, 0};
  box.right = box.left + size;
  box.bottom = box.top + size;
  Frame(item.hDC, box, Colour("CheckListBox", "Box", RGB(160, 160, 160)));
  if (checked) {
    // The box shrunk by inset on each side: at 100% a 12-pixel box leaves a 6-pixel square mark.
    RECT mark{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
    Fill(item.hDC, mark, Colour("CheckListBox", "Mark", RGB(186, 171, 143)));
  }
  // Text starts the scaled gap right of the box and stops short of the item's right edge.
  RECT textRect{box.right + Scaled(kCheckTextGap), r.top, r.right - Scaled(kItemTextRightMargin), r.bottom};
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, Colour("CheckListBox", "Text", RGB(225, 225, 225)));
  win::SelectedObject font(item.hDC, Font());
  // A long path loses its middle, not its end: the folder's own name stays readable.
  ::DrawTextA(item.hDC, label.c_str(), -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
  // The focus rectangle covers the whole item and is drawn last, over the text.
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(item.hDC, &r);
}

}  // namespace qrvl::installer

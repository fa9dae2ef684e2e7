// The checks of a content root, one subject each. Every check adds its
// findings; what a later check needs (the test-only state, the layout
// profile, the pictures' sizes) is handed back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "DiscFiles.h"
#include "Findings.h"
#include "menu/MenuGeometry.h"
#include "menu/ProductConfig.h"
#include "startup/ContentPaths.h"

namespace qrvl::discvalidator {

// The eleven files the starter's content check asks for. False when one is
// missing: the starter then refuses to start. `testOnly` is set when the
// practice start page is missing.
bool CheckRequiredFiles(DiscFiles& files, bool& testOnly, Findings& out);

// "\WebPlayer.ini", when present: the pages it names are plain paths inside
// the content root and exist.
void CheckWebPlayer(DiscFiles& files, Findings& out);

// "\UI\texts\UI.txt": present, and holding the lines the starter reads.
void CheckUiTexts(DiscFiles& files, Findings& out);

// What is known of the volume that holds the content root.
struct VolumeInfo {
  std::optional<std::string> Label;  // nullopt: not known
  bool OnCdRom = false;              // the folder lies on a CD-ROM drive (letter and colon)
  std::string Source;                // where the label came from, for the output
  std::string Problem;               // why the label is not known
};

// The layout profile the starter applies for this volume; sets `testOnly`
// when the profile makes the course test-only.
const menu::LayoutProfile& CheckLayoutProfile(const VolumeInfo& volume, bool& testOnly, Findings& out);

// Row 0 for the default profile, else the profile's place in the table from 1.
size_t LayoutProfileRow(const menu::LayoutProfile& profile);

struct PictureSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const PictureSize&) const = default;
};

// "640x480", as every finding gives a picture's size.
std::string SizeText(PictureSize size);

// One picture: decoded by `decoder`, or its JPEG structure checked when there
// is none. Its size when the starter can show it; nothing for a missing file
// (the required files tell of it).
std::optional<PictureSize> CheckPicture(DiscFiles& files, PictureDecoder* decoder, const std::string& path,
                                        Findings& out);

// The menu's pictures, by what the menu window does with them.
struct MenuPictureSizes {
  std::optional<PictureSize> MainStart;
  std::optional<PictureSize> Main;
  // Pointer-over and pressed pictures of the test, practice and end items.
  std::optional<PictureSize> Over[3];
  std::optional<PictureSize> Pressed[3];
};

struct MenuItemPictures {
  menu::MenuItem Item;
  const char* Name;           // for the output
  std::string_view OverPath;  // the pointer-over picture, which gives the item its size
  std::string_view PressedPath;
};
// In the order of menu::kMenuItems: test, practice, end.
extern const MenuItemPictures kMenuItemPictures[3];

// The start picture's hot spots (of `profile`, and the end area of a
// test-only course) on the start picture, and the menu items on the menu
// picture, as the window shows them.
void CheckMenuLayout(const MenuPictureSizes& sizes, const menu::LayoutProfile& profile, bool testOnly, Findings& out);

// Told how far a long check has come: `done` of `total` records.
using Progress = std::function<void(size_t done, size_t total)>;

// The lexicon table "\Lexicon\Lexicon.DBF" and its memo file.
void CheckLexicon(DiscFiles& files, Findings& out, const Progress& progress = {});

}  // namespace qrvl::discvalidator

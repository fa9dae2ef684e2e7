// Historical unit: frmMain (TMainForm).
// The player installer's window: the plug-in folders of the installed
// browsers as a check list, and the button that installs into the checked ones.
#pragma once

#include <string>
#include <vector>

#include "Skin.h"
#include "Window.h"
#include "install/InstallerRun.h"

namespace qrvl::installer {

inline constexpr const char* kInstallerWindowClass = "TMainForm";
inline constexpr int kInstallButtonId = IDOK;  // Enter presses it
inline constexpr int kListId = 100;

class InstallerWindow : public win::Window {
 public:
  void Create();
  void Show();
  void InstallButtonClick();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The window's look, handed to the dialogs it shows.
  Skin skin_ = Skin::FromResources();
  HWND TopLabel = nullptr;
  HWND LB = nullptr;
  HWND InstallButton = nullptr;
  // Found at start-up and fixed while the window is open: a browser installed
  // meanwhile is seen at the next start.
  install::PluginFolders PluginDirs;
  // The list's items, in its order. The folders are taken from here, never
  // read back from the list box: one from the registry may be longer than any
  // fixed buffer, and Wine's list box crashes when asked for a text that long.
  std::vector<std::string> listed_;

  void FormCreate();
  void Layout();
  void DpiChanged(int dpi, const RECT& suggested);
  void ToggleItem(int index);
  bool Checked(int index) const;
  const std::string& ItemText(int index) const;
  void PaintPanels(HDC dc);
};

}  // namespace qrvl::installer

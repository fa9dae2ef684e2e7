// Historical unit: QuorvelPluginInstaller (the program unit).
// The player installer: lists the browsers' plug-in folders and installs the
// player components into the chosen ones.
#include <windows.h>

#include "Application.h"
#include "Picture.h"
#include "InstallerWindow.h"
#include "SystemLibraries.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    qrvl::win::ComInitializer com;
    qrvl::win::LoadCommonControls();  // its list and button show at once
    qrvl::win::Application& app = qrvl::win::Application::Instance();
    app.SetTitle("Player Installer");
    qrvl::installer::InstallerWindow main;
    main.Create();
    main.Show();
    MSG msg;
    // Tab between list and button, Enter for "Install", as in a dialog.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (::IsDialogMessageA(main.Handle(), &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    return 0;
  } catch (const std::exception& e) {
    ::MessageBoxA(nullptr, e.what(), "Player Installer", MB_OK | MB_ICONERROR);
  }
  return 1;
}

// The application object: the title shown on the taskbar, the standard error
// report, the screen-wide cursor and the message loop.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace qrvl::win {

class Application {
 public:
  static Application& Instance();

  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }

  // The window that owns the error reports and whose closing ends the loop.
  // Its text stays as it was made; a later SetTitle renames it.
  void SetMainWindow(HWND hwnd);
  HWND MainWindow() const { return main_; }

  // The standard error report: a message box with the error's text, titled
  // with the application title; the program goes on.
  void ShowException(const std::exception& e);
  void ShowErrorText(const std::string& text);
  // The information message: one OK button, titled with the application title.
  void ShowInformation(const std::string& text);

  // A cursor for the whole screen (the hourglass of a long step), or null for
  // the windows' own cursors.
  void SetScreenCursor(HCURSOR cursor);
  HCURSOR ScreenCursor() const { return screenCursor_; }

  void ProcessMessages();
  int Run();         // until Terminate
  void Terminate();  // the loop ends after the current message

 private:
  std::string title_ = "";
  HWND main_ = nullptr;
  HCURSOR screenCursor_ = nullptr;
  bool terminated_ = false;
};

// Switches the screen cursor to the hourglass and back on every way out.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Runs fn; an exception is reported through the standard error report.
// Returns false when fn failed.
template <typename Fn>
bool Guarded(Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    Application::Instance().ShowException(e);
  } catch (...) {
    Application::Instance().ShowErrorText("Unexpected error");
  }
  return false;
}

}  // namespace qrvl::win

// A course with a web player and Start.exe serving it, for the programs that
// meet it from the Linux side of Wine (the browsers driven by node, the HTTP
// client in Python, the benchmarks): the stand-in browser registered for
// .html pages, practice opened from the menu, and the file the browser was
// handed to pass on through a folder both sides see.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <utility>

#include "StarterWorld.h"

namespace qrvl::test {

// Files in a folder shared with a program on the Linux side, one a signal.
// Each is written under another name first: the other side never reads half a file.
class SignalFolder {
 public:
  SignalFolder() = default;
  explicit SignalFolder(std::string folder) : folder_(std::move(folder)) {}
  const std::string& Path() const { return folder_; }

  void Signal(const std::string& name, const std::string& text = {}) const;
  bool Has(const std::string& name) const;
  // Waits for the other side's signal; false when the time is up or the
  // other side gave up ("abort").
  bool AwaitSignal(const std::string& name, std::chrono::milliseconds timeout) const;

 private:
  std::string folder_;
};

class WebPlayerWorld : public StarterWorld {
 protected:
  // The other side names the shared folder in QRVL_WEB_EXCHANGE; without it
  // there is nobody to meet, and the test is skipped.
  void SetUp() override;

  // Start.exe on the course already in the world, practice clicked in its
  // menu, and the browser started (InstallBrowserForPages before); the menu
  // window, null when the browser was not started.
  HWND OpenPractice();
  // The first command line the browser was started with; empty when it was not.
  std::string BrowserCommandLine();
  // The file the browser was asked to open: its parameter without the quotes.
  std::string OpenedFile();

  // The demo course with a web player made in the world and practice opened
  // (InstallBrowserForPages before), and the page the browser was handed
  // passed on to the other side: "open", the page's path and on a line of
  // its own the course folder. The menu window, null when that failed.
  HWND OpenPracticeForTheOtherSide();

  SignalFolder exchange_;
};

}  // namespace qrvl::test

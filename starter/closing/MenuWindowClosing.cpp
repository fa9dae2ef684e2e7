// The menu window's closing flow: when the user leaves, the session report
// the player built up is offered for saving; every close of the window is
// asked while the player's window is still open; the report archive goes only
// when the close goes through.
#include <windows.h>

#include <string>

#include "ConfirmationDialog.h"
#include "LexiconWindow.h"
#include "MenuWindow.h"

namespace qrvl::starter {

using menu::UiLine;

void MenuWindow::EndSession() {
  const std::string report = lexicon_.GetReportFileName();
  if (!report.empty()) {
    if (AskConfirmation(texts_, texts_.Text(UiLine::SaveReportQuestion)) && SaveDialog.Execute(Handle()))
      SaveReport(report);
    // The player may go on using the archive if the user keeps the starter
    // open: it is deleted only when the close goes through.
    deleteReportOnClose_ = true;
  }
  Close();
}

// Copies the archive onto the chosen file until that works or the user gives up.
void MenuWindow::SaveReport(const std::string& report) {
  while (!::CopyFileA(report.c_str(), SaveDialog.FileName().c_str(), FALSE)) {
    if (!AskConfirmation(texts_, texts_.Text(UiLine::CopyFailedFirst) + "\r\n" + texts_.Text(UiLine::CopyFailedSecond)))
      return;
    if (!SaveDialog.Execute(Handle())) return;
  }
}

void MenuWindow::Close() {
  // Posted: the close runs once the handler that asked for it has returned,
  // and passes through the close query like every other close.
  ::PostMessageA(Handle(), WM_CLOSE, 0, 0);
}

// Asked for every close, whatever started it: while the player's window is
// still open, closing ends the course under the user's hands.
bool MenuWindow::FormCloseQuery() {
  if (lexicon_.IsClientWindowAlive())
    return AskConfirmation(texts_, texts_.Text(UiLine::PlayerOpenFirst) + "\r\n" +
                                       texts_.Text(UiLine::PlayerOpenSecond) + "\r\n\r\n" +
                                       texts_.Text(UiLine::PlayerOpenLast));
  return true;
}

void MenuWindow::CloseIfAllowed() {
  if (!FormCloseQuery()) {
    deleteReportOnClose_ = false;  // asked again at the next end
    return;
  }
  if (deleteReportOnClose_) lexicon_.DeleteReportArchive();
  ::DestroyWindow(Handle());
}

}  // namespace qrvl::starter

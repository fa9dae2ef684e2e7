// Historical unit: GetLexiconInfoFormUnit (TGetLexiconInfoForm).
// The hidden window through which the course player asks for lexicon entries,
// media and report bookkeeping: the classic transport of the lexicon service.
// It copies each WM_COPYDATA request, hands it to the service and sends the
// one reply back; the service's "EOF" notices go out from here too. Other
// transports take turns with it on the service (TakeServiceTurn).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "LexiconTableAccess.h"
#include "ReportArchiveFiles.h"
#include "RequestTimer.h"
#include "ServiceTurn.h"
#include "StarterContext.h"
#include "TempFiles.h"
#include "Window.h"
#include "lexicon/LexiconService.h"

namespace qrvl::starter {

class LexiconWindow : public win::Window, private lexicon::EofSink, private lexicon::ServiceClock {
 public:
  // The table is the one beside the program named in the context.
  explicit LexiconWindow(const StarterContext& context);
  // Destroys the window while this object still handles its messages, so the
  // end of a pending playback is still carried out.
  ~LexiconWindow() override;
  // Creates the native window, never shown; found by class name and caption.
  void Create();

  // For the menu window's closing flow: the report archive's path, empty when
  // there is none or it holds no entry; whether the player is still open (its
  // window is a top-level window, or a web client is alive); and deleting the
  // archive once the close goes through.
  std::string GetReportFileName() const;
  bool IsClientWindowAlive() const;
  void DeleteReportArchive();

  // For another transport. The service is used only while holding its turn:
  // from another thread, inside a call run by TakeServiceTurn (see
  // ServiceTurn.h), which answers Closed once the window is being destroyed.
  // A transport that calls it must have stopped its threads before this
  // object is destroyed.
  lexicon::LexiconService& Service() { return service_; }
  CallResult TakeServiceTurn(const std::function<void()>& call, std::chrono::milliseconds bound);
  // Where the end of a playback started over the web is told, on the thread
  // that holds the turn; none: it is not told. The handler only hands the
  // notice on (to the event streams) and must not wait for any other thread.
  void SetWebEofHandler(std::function<void(const std::string& mediaAddress)> handler);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // What the service works over: the files are Win32's, the clock and the
  // "EOF" notices this window's.
  WindowsReportFiles reportFiles_;
  WindowsLexiconTable table_;
  WindowsTempFiles temp_;
  lexicon::LexiconService service_;
  mutable ServiceTurn turn_;
  DWORD windowThread_ = 0;  // the thread that made the window
  std::function<void(const std::string&)> webEof_;
  std::unique_ptr<RequestTimingLog> timingLog_;  // null unless asked for
  RequestTimer* currentRequest_ = nullptr;       // the innermost request being served

  void FormCreate();
  void FormDestroy();

  void SendReply(HWND target, std::string_view text);

  // lexicon::EofSink
  void EofToWindow(int32_t window) override;
  void EofToWeb(const std::string& mediaAddress) override;
  // lexicon::ServiceClock
  std::chrono::steady_clock::time_point Now() override;
  lexicon::DosStamp Stamp() override;
  void Pause(int milliseconds) override;
};

}  // namespace qrvl::starter

// Historical unit: GetLexiconInfoFormUnit (TGetLexiconInfoForm).
// The hidden window through which the course player asks for lexicon entries,
// media and report bookkeeping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "LexiconWindowCaption.h"
#include "ReportArchiveFiles.h"
#include "RequestTimer.h"
#include "StarterContext.h"
#include "Window.h"
#include "lexicon/LexiconRequest.h"
#include "lexicon/Playback.h"
#include "lexicon/ReportSession.h"

namespace qrvl::starter {

class LexiconWindow : public win::Window {
 public:
  // The table is the one beside the program named in the context.
  explicit LexiconWindow(const StarterContext& context);
  // Destroys the window while this object still handles its messages, so the
  // end of a pending playback is still carried out.
  ~LexiconWindow() override;
  // Creates the native window, never shown; found by class name and caption.
  void Create();

  // For the menu window's closing flow: the report archive's path, empty when
  // there is none or it holds no entry; whether the player's window is still
  // a top-level window; and deleting the archive once the close goes through.
  std::string GetReportFileName() const;
  bool IsClientWindowAlive() const;
  void DeleteReportArchive();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The report state (ReportOpen, the keys, ClientWindow, the rehearsal list
  // and the archive) lives in the session; the files it writes are Win32's.
  WindowsReportFiles reportFiles_;
  lexicon::ReportSession Report;
  lexicon::PlaybackState Playback;
  std::string programFolder_;
  std::string lexiconTableName_;                 // set at creation
  std::unique_ptr<RequestTimingLog> timingLog_;  // null unless asked for
  RequestTimer* currentRequest_ = nullptr;       // the innermost request being served

  void FormCreate();
  void FormDestroy();

  void HandleRequest(HWND replyTarget, std::string_view text);
  void SendReply(HWND target, const std::string& text);

  void LookupEntry(HWND replyTarget, const lexicon::LexiconRequest& request, bool mediaAnswer);
  std::string MediaAnswer(const lexicon::LexiconRequest& request);
  void HandlePlaybackCommand(HWND replyTarget, const lexicon::LexiconRequest& request);
  void StartPlayback(const std::string& file, bool deleteWhenDone, int32_t notify);
  void StopPlayback();
  void FinishPlayback(const lexicon::PlaybackEnd& end);
};

}  // namespace qrvl::starter

#include "LexiconWindow.h"

#include <vector>

#include "TempFiles.h"
#include "Application.h"
#include "Files.h"
#include "LexiconWindowCaption.h"
#include "Handles.h"
#include "LexiconTableAccess.h"
#include "lexicon/TempFileNames.h"

namespace qrvl::starter {

namespace {

using lexicon::RequestAction;

// A player that stops answering must not hang the starter: a reply it does
// not take within this time is dropped.
constexpr UINT kReplyTimeoutMs = 5000;

HWND WindowFromNumber(int64_t number) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(number)));
}

// The full, long form of a path, so that "..", short names and letter case
// cannot make a file elsewhere look like one of ours. Empty on failure.
std::string ResolvedPath(const std::string& path) {
  // Twice the classic path length: room for any path in the temporary folder.
  // A longer one resolves to nothing, and nothing is deleted.
  char full[MAX_PATH * 2] = {};
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return {};
  char longName[MAX_PATH * 2] = {};
  const DWORD m = ::GetLongPathNameA(full, longName, sizeof longName);
  if (m == 0 || m >= sizeof longName) return full;
  return longName;
}

// Only the player's own temporary files may be deleted when a playback ends:
// a request can come from any program on the desktop.
bool MayDeleteAfterPlayback(const std::string& file) {
  const std::string temp = GetTempDir();
  if (temp.empty()) return false;
  const std::string folder = ResolvedPath(temp + std::string(lexicon::kPlayerTempFolderName));
  const std::string resolved = ResolvedPath(file);
  return !folder.empty() && !resolved.empty() && lexicon::IsInsideFolder(resolved, folder);
}

// The player's window counts only while it is one of the top-level windows.
struct WindowSearch {
  HWND wanted;
  bool found;
};

BOOL CALLBACK FindTopLevelWindow(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  if (hwnd != search->wanted) return TRUE;
  search->found = true;
  return FALSE;
}

}  // namespace

LexiconWindow::LexiconWindow(const StarterContext& context)
    : Report(lexicon::ReportSessionSetup{&reportFiles_, &TempNameFolder, {}, &DosStampNow}),
      programFolder_(context.ProgramFolder) {}

LexiconWindow::~LexiconWindow() { DestroyHandle(); }

void LexiconWindow::Create() {
  RegisterWindowClass(kLexiconWindowClass, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  // A top-level window (not message-only), so that the player can find it.
  CreateHandle(kLexiconWindowClass, "", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
  FormCreate();
}

void LexiconWindow::FormCreate() {
  ::SetWindowTextA(Handle(), LexiconCaption().c_str());
  lexiconTableName_ = LexiconTablePath(programFolder_);
  timingLog_ = RequestTimingLog::FromEnvironment();
}

void LexiconWindow::FormDestroy() {
  // A pending "EOF" still goes out and a pending media file is deleted.
  StopPlayback();
}

// --- transport ---------------------------------------------------------------

void LexiconWindow::SendReply(HWND target, const std::string& text) {
  if (text.empty()) return;
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  DWORD_PTR result = 0;
  if (currentRequest_) currentRequest_->ReplyStarts();
  // SMTO_NORMAL: a request the player sends while it handles this reply is
  // served meanwhile, as with a plain send.
  ::SendMessageTimeoutA(target, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&data),
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kReplyTimeoutMs, &result);
}

void LexiconWindow::HandleRequest(HWND replyTarget, std::string_view text) {
  const lexicon::RequestDecision decision = lexicon::DecideRequest(text, Report.IsReportOpen());
  const lexicon::LexiconRequest& r = decision.Request;
  switch (decision.Action) {
    case RequestAction::Ignore: return;
    case RequestAction::Refuse: SendReply(replyTarget, "*"); return;
    case RequestAction::LookupText: LookupEntry(replyTarget, r, false); return;
    case RequestAction::LookupMedia: LookupEntry(replyTarget, r, true); return;
    case RequestAction::PlaybackCommand: HandlePlaybackCommand(replyTarget, r); return;
    case RequestAction::OpenReport: SendReply(replyTarget, Report.OpenReport(r.Arg1, r.Arg2, r.Rest)); return;
    case RequestAction::ContinueReport: SendReply(replyTarget, Report.ContinueReport(r.Arg1, r.Arg2)); return;
    case RequestAction::AddRehearsalEntry: SendReply(replyTarget, Report.AddRehearsalEntry(r.Arg1, r.Arg2)); return;
    case RequestAction::RemoveRehearsalEntry:
      SendReply(replyTarget, Report.RemoveRehearsalEntry(r.Arg1, r.Arg2));
      return;
    case RequestAction::SendRehearsalList: SendReply(replyTarget, Report.SendRehearsalList()); return;
    case RequestAction::StoreReportEntry: SendReply(replyTarget, Report.StoreReportEntry(r.Arg1, r.Arg2)); return;
    case RequestAction::SendReportPath: SendReply(replyTarget, Report.ReportPath()); return;
  }
}

// --- lookups -----------------------------------------------------------------

void LexiconWindow::LookupEntry(HWND replyTarget, const lexicon::LexiconRequest& request, bool mediaAnswer) {
  const std::string reply =
      mediaAnswer ? MediaAnswer(request) : LookupTextFromTable(lexiconTableName_, request.Arg1, request.Arg2);
  SendReply(replyTarget, reply);
}

std::string LexiconWindow::MediaAnswer(const lexicon::LexiconRequest& request) {
  lexicon::MediaAnswer media;
  if (!LookupMediaFromTable(lexiconTableName_, request.Arg1, request.Arg2, media)) return "*";
  const std::string name = MakeTempFileName(media.BlobType);
  if (name.empty()) return "*";
  if (!win::WriteFileBytes(name, media.Blob)) {
    ::DeleteFileA(name.c_str());  // a part of a sound is no use to anyone
    return "*";
  }
  // An empty memo leaves an empty file and no answer.
  return media.Blob.empty() ? std::string() : name;
}

// --- playback ----------------------------------------------------------------

void LexiconWindow::HandlePlaybackCommand(HWND replyTarget, const lexicon::LexiconRequest& request) {
  const lexicon::PlaybackDecision d = lexicon::DecidePlaybackCommand(request, &win::FileExists);
  SendReply(replyTarget, d.Reply);
  switch (d.Then) {
    case lexicon::PlaybackStep::StartPlayback:
      StartPlayback(request.Arg2, d.DeleteWhenDone, request.NotifyHandle);
      break;
    case lexicon::PlaybackStep::StopPlayback: StopPlayback(); break;
    case lexicon::PlaybackStep::DoPause:
    case lexicon::PlaybackStep::DoResume:
    case lexicon::PlaybackStep::None: break;
  }
}

void LexiconWindow::StartPlayback(const std::string& file, bool deleteWhenDone, int32_t notify) {
  // A file outside the player's folder is played but never deleted.
  const bool mayDelete = deleteWhenDone && MayDeleteAfterPlayback(file);
  FinishPlayback(Playback.StartPlayback(file, mayDelete, notify));
}

void LexiconWindow::StopPlayback() { FinishPlayback(Playback.StopPlayback()); }

void LexiconWindow::FinishPlayback(const lexicon::PlaybackEnd& end) {
  if (end.EofWindow != 0) SendReply(WindowFromNumber(end.EofWindow), "EOF");
  if (!end.FileToDelete.empty()) {
    // The player may still hold the file a moment after its playback ended:
    // the deleter tries again after short pauses (about a second in all).
    const lexicon::FileDeleter deleter{
        &win::FileExists,
        [](const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; },
        [](int ms) { ::Sleep(static_cast<DWORD>(ms)); },
    };
    lexicon::DeletePlaybackFile(end.FileToDelete, deleter);
  }
}

// --- for the menu window -----------------------------------------------------

std::string LexiconWindow::GetReportFileName() const { return Report.GetReportFileName(); }

bool LexiconWindow::IsClientWindowAlive() const {
  const int32_t client = Report.ClientWindowHandle();
  if (client == 0) return false;
  WindowSearch search{WindowFromNumber(client), false};
  ::EnumWindows(&FindTopLevelWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void LexiconWindow::DeleteReportArchive() { Report.DeleteReportArchive(); }

// --- window ------------------------------------------------------------------

LRESULT LexiconWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data == nullptr || (data->cbData > 0 && data->lpData == nullptr)) return 0;
      // Our own copy: the sender's buffer is only valid during this message,
      // and a reply may bring a nested request before we are done.
      const std::string text(static_cast<const char*>(data->lpData), data->cbData);
      const HWND replyTarget = reinterpret_cast<HWND>(wParam);
      RequestTimer timer(timingLog_.get(), currentRequest_, reportFiles_.Times, text);
      win::Guarded([&] { HandleRequest(replyTarget, text); });
      return 0;
    }
    case WM_QUERYENDSESSION: {
      // Windows is ending: let the user see the menu, and end with it.
      HWND main = win::Application::Instance().MainWindow();
      if (main) ::ShowWindow(main, SW_SHOW);
      win::Application::Instance().Terminate();
      return TRUE;
    }
    case WM_DESTROY: FormDestroy(); break;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::starter

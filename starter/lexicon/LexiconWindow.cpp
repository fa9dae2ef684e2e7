#include "LexiconWindow.h"

#include <utility>

#include "Application.h"
#include "lexicon/LexiconProtocol.h"

namespace qrvl::starter {

namespace {

// An "EOF" for the player's window (wParam) from a call of another thread:
// sent from the window's thread, since the player may answer it with a
// request, which only this thread serves.
constexpr UINT kSendEofMessage = WM_APP + 1;

HWND WindowFromNumber(int64_t number) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(number)));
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
    : table_(LexiconTablePath(context.ProgramFolder)),
      service_(lexicon::LexiconServiceSetup{&table_, &temp_, &reportFiles_, this, this, {}}) {}

LexiconWindow::~LexiconWindow() { DestroyHandle(); }

void LexiconWindow::Create() {
  RegisterWindowClass(lexicon::kLexiconWindowClass, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
  // A top-level window (not message-only), so that the player can find it.
  CreateHandle(lexicon::kLexiconWindowClass, "", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
  FormCreate();
}

void LexiconWindow::FormCreate() {
  ::SetWindowTextA(Handle(), lexicon::LexiconCaption().c_str());
  timingLog_ = RequestTimingLog::FromEnvironment();
  windowThread_ = ::GetCurrentThreadId();
}

void LexiconWindow::FormDestroy() {
  // Other transports' calls after this one are answered Closed; a pending
  // "EOF" still goes out and a pending media file is deleted.
  const auto turn = turn_.Take();
  turn_.Close();
  service_.StopPlayback();
}

// --- transport ---------------------------------------------------------------

void LexiconWindow::SendReply(HWND target, std::string_view text) {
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
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, lexicon::kReplyTimeoutMs, &result);
}

void LexiconWindow::EofToWindow(int32_t window) {
  if (::GetCurrentThreadId() == windowThread_) {
    SendReply(WindowFromNumber(window), lexicon::kReplyEof);
  } else {
    ::PostMessageA(Handle(), kSendEofMessage, static_cast<WPARAM>(static_cast<uint32_t>(window)), 0);
  }
}

void LexiconWindow::EofToWeb(const std::string& mediaAddress) {
  if (webEof_) webEof_(mediaAddress);
}

void LexiconWindow::SetWebEofHandler(std::function<void(const std::string& mediaAddress)> handler) {
  const auto turn = turn_.Take();
  webEof_ = std::move(handler);
}

CallResult LexiconWindow::TakeServiceTurn(const std::function<void()>& call, std::chrono::milliseconds bound) {
  return turn_.Run(call, bound);
}

// --- the service's clock -----------------------------------------------------

std::chrono::steady_clock::time_point LexiconWindow::Now() { return std::chrono::steady_clock::now(); }

lexicon::DosStamp LexiconWindow::Stamp() { return DosStampNow(); }

void LexiconWindow::Pause(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

// --- for the menu window -----------------------------------------------------

std::string LexiconWindow::GetReportFileName() const {
  const auto turn = turn_.Take();
  return service_.GetReportFileName();
}

bool LexiconWindow::IsClientWindowAlive() const {
  int32_t client = 0;
  {
    const auto turn = turn_.Take();
    if (service_.IsWebClientAlive()) return true;
    client = service_.ClientWindowHandle();
  }
  if (client == 0) return false;
  WindowSearch search{WindowFromNumber(client), false};
  ::EnumWindows(&FindTopLevelWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void LexiconWindow::DeleteReportArchive() {
  const auto turn = turn_.Take();
  service_.DeleteReportArchive();
}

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
      // Held while the reply is sent: a request the player nests inside it
      // takes the turn again on this thread; the web's calls wait.
      const auto turn = turn_.Take();
      RequestTimer timer(timingLog_.get(), currentRequest_, reportFiles_.Times, text);
      win::Guarded([&] {
        const lexicon::ServiceResult<> handled = service_.Handle(
            text, lexicon::RequestOrigin::Classic, [&](std::string_view reply) { SendReply(replyTarget, reply); });
        // The report could not be written: the user is told, the player gets no reply.
        if (handled.Failed()) win::Application::Instance().ShowErrorText(handled.Failure);
      });
      return 0;
    }
    case kSendEofMessage: SendReply(WindowFromNumber(static_cast<int64_t>(wParam)), lexicon::kReplyEof); return 0;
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

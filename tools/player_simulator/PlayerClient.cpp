/*
 * Provides the player's end of a WM_COPYDATA exchange with the lexicon window through a hidden
 * popup window. The constructor stores `this` in the window's user data, and the static WndProc
 * uses it to route each WM_COPYDATA to Receive. Send sets sending_ around a blocking
 * SendMessageTimeoutA. Messages handled during that wait go to during_ and are returned; all
 * others go to late_ for TakeLate. A nested Send made from OnReceive saves and restores the outer
 * send's collection. PumpUntil and WaitForLexiconWindow poll until a deadline.
 */
#include "PlayerClient.h"

#include "lexicon/LexiconProtocol.h"

namespace qrvl::simulator {

namespace {
constexpr const char* kClientClass = "QrvlTestPlayerClient";
}

// RegisterClassA fails for every instance after the first, but the class it needs is in place
// either way. The zero-size popup window is never shown.
PlayerClient::PlayerClient() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &PlayerClient::WndProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = kClientClass;
  ::RegisterClassA(&wc);  // fails harmlessly when registered already
  // The user data is set only after creation, so WndProc finds null for any message before that
  // and ignores it.
  hwnd_ = ::CreateWindowExA(WS_EX_TOOLWINDOW, kClientClass, "test player", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            wc.hInstance, nullptr);
  ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PlayerClient::~PlayerClient() {
  // Clears the back pointer first, so messages handled while the window is destroyed never reach a
  // half-destroyed object.
  if (hwnd_) {
    ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

std::string PlayerClient::Number() const {
  // The handle is cut to 32 bits before it is printed in decimal.
  return std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)));
}

LRESULT CALLBACK PlayerClient::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    // self is null before the constructor sets it and after the destructor clears it. By the
    // WM_COPYDATA convention, wParam is the sender's window. Exactly cbData bytes are copied, so
    // zero bytes in the data are kept.
    auto* self = reinterpret_cast<PlayerClient*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (self && data)
      self->Receive(reinterpret_cast<HWND>(wParam), std::string(static_cast<const char*>(data->lpData), data->cbData));
    return 0;
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

void PlayerClient::Receive(HWND sender, std::string text) {
  // Every message records its sender, whether or not a send is running.
  Senders.push_back(sender);
  (sending_ ? during_ : late_).push_back(text);
  if (OnReceive) OnReceive(text);
}

std::vector<std::string> PlayerClient::Send(HWND lexicon, std::string_view text, HWND replyTo,
                                            std::chrono::milliseconds timeout) {
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  // A nested send swaps the outer send's collected replies aside, and swaps them back afterwards.
  // For example, if the outer send holds {"a"} and the nested one receives "b", the nested call
  // returns {"b"} and the outer send resumes with {"a"}.
  const bool outer = !sending_;
  std::vector<std::string> saved;
  if (outer) {
    sending_ = true;
  } else {
    saved.swap(during_);  // a nested send collects its own replies
  }
  // The result of SendMessageTimeoutA is not checked, so on a timeout or failure the caller gets
  // whatever arrived. The timeout is in milliseconds.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(lexicon, WM_COPYDATA, reinterpret_cast<WPARAM>(replyTo ? replyTo : hwnd_),
                        reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, static_cast<UINT>(timeout.count()), &result);
  std::vector<std::string> got;
  got.swap(during_);
  if (outer)
    sending_ = false;
  else
    during_.swap(saved);
  return got;
}

std::optional<std::string> PlayerClient::Ask(HWND lexicon, std::string_view text) {
  const std::vector<std::string> got = Send(lexicon, text);
  // Only the first message counts; any others received during the send are dropped.
  if (got.empty()) return std::nullopt;
  return got.front();
}

std::vector<std::string> PlayerClient::TakeLate() {
  std::vector<std::string> got;
  got.swap(late_);
  return got;
}

bool PlayerClient::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    MSG msg;
    // Drains the whole queue before each check, so pred is tested at least once even with a zero
    // timeout. Each wait lasts at most 50 ms, so pred is rechecked often.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (pred()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Sent messages are handled inside this wait as well.
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)),
                                QS_ALLINPUT);
  }
}

// Looks the window up by its exact class and caption.
HWND FindLexiconWindow() { return ::FindWindowA(lexicon::kLexiconWindowClass, lexicon::LexiconCaption().c_str()); }

HWND WaitForLexiconWindow(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Polls every 20 ms and returns nullptr once the deadline has passed.
    if (HWND found = FindLexiconWindow()) return found;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    ::Sleep(20);  // the starter is still starting: look again
  }
}

}  // namespace qrvl::simulator

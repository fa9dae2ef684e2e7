// The player's side of the lexicon protocol as a program drives it: a hidden
// top-level window that sends requests to the starter's lexicon window and
// collects what comes back, as the course player in the browser does. The
// starter's tests and the web bench talk to the starter through it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrvl::simulator {

class PlayerClient {
 public:
  PlayerClient();
  ~PlayerClient();
  PlayerClient(const PlayerClient&) = delete;
  PlayerClient& operator=(const PlayerClient&) = delete;

  HWND Handle() const { return hwnd_; }
  std::string Number() const;  // the handle in decimal, as requests carry it

  // Sends one request (replies go to `replyTo`, this window when null) and
  // returns the messages this window received while the send lasted.
  std::vector<std::string> Send(HWND lexicon, std::string_view text, HWND replyTo = nullptr,
                                std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The single reply to a request, or nothing when none came.
  std::optional<std::string> Ask(HWND lexicon, std::string_view text);
  // Messages that arrived outside a send (notices), taken out.
  std::vector<std::string> TakeLate();
  // Handles messages until `pred` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

  // Called for every message received, inside the starter's send: a request
  // sent from here is a nested one.
  std::function<void(const std::string& text)> OnReceive;
  // The window that sent each message received.
  std::vector<HWND> Senders;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Receive(HWND sender, std::string text);

  HWND hwnd_ = nullptr;
  bool sending_ = false;
  std::vector<std::string> during_;
  std::vector<std::string> late_;
};

// The starter's lexicon window, found as the player finds it.
HWND FindLexiconWindow();
HWND WaitForLexiconWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace qrvl::simulator

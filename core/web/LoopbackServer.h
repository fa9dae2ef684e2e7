// The loopback HTTP server: civetweb on 127.0.0.1, a port the system picks,
// every request through the gate (WebGate.h) before anything else, then the
// course's files read-only, the lexicon service through a WebBackend, the
// media of "M" answers with Range, the report's entries, and the event stream
// that tells the page when a playback ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/WebBackend.h"

namespace qrvl::web {

struct ServerSetup {
  std::string ContentRoot;    // the course's folder; files are looked up below it
  char Separator = '/';       // between the root and the names below it
  std::string SessionSecret;  // 32 lowercase hexadecimal digits, the proof the signed-in page sends
  WebBackend* Backend = nullptr;
  // Whether a file's full path, as built from the address, is the file's own
  // name and not another name the file system also takes for it (a short
  // name on Windows). None: every name is its own.
  std::function<bool(const std::string& fullPath)> IsOwnName;
};

class LoopbackServer {
 public:
  explicit LoopbackServer(ServerSetup setup);
  ~LoopbackServer();  // Stop()
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1 on a free port and starts the worker threads. False when
  // the server cannot start (the classic path still works).
  bool Start();
  // Ends every connection and waits for the threads. Calls into the backend
  // that are under way must be able to finish meanwhile.
  void Stop();
  uint16_t Port() const;

  // A one-time token for a redirect file: the sign-in takes it once. The
  // token a new one pushes out (see HandOffTokens), if any.
  [[nodiscard]] std::optional<std::string> AddHandOff(std::string token);

  // A playback started over the web ended: the event stream says so.
  // `mediaAddress` is the address the page played ("/media/NAME").
  void PlaybackEnded(const std::string& mediaAddress);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qrvl::web

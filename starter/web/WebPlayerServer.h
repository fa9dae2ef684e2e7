// The web player's side of the starter: for a course with the marker
// WebPlayer.ini, the loopback server over the lexicon service, and the way a
// course page is opened in the user's default browser with the run's token.
#pragma once

#include <memory>
#include <string>

#include "StarterContext.h"
#include "web/WebPlayerMarker.h"
#include "webserver/LoopbackServer.h"

namespace qrvl::starter {

class LexiconWindow;

enum class WebPage { Practice, Test };

class WebPlayerServer {
 public:
  explicit WebPlayerServer(LexiconWindow& lexicon);
  ~WebPlayerServer();  // Stop()
  WebPlayerServer(const WebPlayerServer&) = delete;
  WebPlayerServer& operator=(const WebPlayerServer&) = delete;

  // Starts the server when the course has the marker; false when it has none
  // or the server cannot start (the course is then opened the classic way).
  bool StartFor(const StarterContext& context);
  bool Running() const { return server_ != nullptr; }
  // Whether the marker names that page and the file is there.
  bool HasPage(WebPage page) const;
  // Writes the redirect file (~open<N>.html in the player's temporary folder)
  // and starts the program the system opens .html files with. True when the
  // shell started it.
  bool OpenPage(WebPage page);
  // Ends every connection. Calls the server's threads are making on the
  // lexicon window's thread are served meanwhile (the window's messages are
  // pumped while the server stops).
  void Stop();
  uint16_t Port() const { return server_ ? server_->Port() : 0; }

 private:
  class Backend;
  LexiconWindow& lexicon_;
  StarterContext context_;
  web::WebPlayerMarker marker_;
  std::string token_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<web::LoopbackServer> server_;
};

// 16 bytes from the system's random source as 32 lowercase hexadecimal
// digits; empty when the source fails.
std::string SystemRandomToken();

}  // namespace qrvl::starter

// The web player's side of the starter: for a course with the marker
// WebPlayer.ini, the loopback server over the lexicon service, and the way a
// course page is opened in the user's default browser with the run's token.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "StarterContext.h"
#include "web/WebPlayerMarker.h"
#include "web/LoopbackServer.h"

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
  // Writes a redirect file with a new one-time token into the player's
  // temporary folder and starts the program the system opens .html files
  // with. True when the shell started it.
  bool OpenPage(WebPage page);
  // Ends every connection, after the service calls under way. No redirect
  // file and no web media of the run is left afterwards.
  void Stop();
  uint16_t Port() const { return server_ ? server_->Port() : 0; }

 private:
  class Backend;
  // A redirect file with `token`'s sign-in address, under a name no other
  // file has; empty when none could be written.
  std::string WriteRedirectFile(const std::string& token, const std::string& next);
  // The token has signed a browser in, or can no longer: its file goes.
  void ForgetHandOff(const std::string& token);

  LexiconWindow& lexicon_;
  StarterContext context_;
  web::WebPlayerMarker marker_;
  std::string secret_;
  std::mutex redirectFilesMutex_;  // the window's thread makes them, a server thread forgets one once used
  std::map<std::string, std::string> redirectFiles_;  // by hand-off token
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<web::LoopbackServer> server_;
};

// 16 bytes from the system's random source as 32 lowercase hexadecimal
// digits; empty when the source fails.
std::string SystemRandomToken();

}  // namespace qrvl::starter

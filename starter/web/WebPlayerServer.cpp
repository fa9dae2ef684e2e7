#include "WebPlayerServer.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <atomic>
#include <thread>

#include "CourseLaunch.h"
#include "Files.h"
#include "LexiconWindow.h"
#include "TempFiles.h"
#include "text/PercentEncoding.h"
#include "web/WebGate.h"
#include "web/WebPages.h"

namespace qrvl::starter {

namespace {

// How long a server thread waits for the window's thread to take its call:
// longer than any classic reply may take (5 s), so a busy window is waited
// for, a hung one is not.
constexpr std::chrono::milliseconds kCallBound{8000};

web::BackendStatus StatusOf(CallResult r) {
  return r == CallResult::Done ? web::BackendStatus::Done : web::BackendStatus::Unavailable;
}

web::BackendReply ReplyOf(CallResult r, const lexicon::ServiceReply& reply) {
  if (r != CallResult::Done) return {web::BackendStatus::Unavailable, {}};
  if (!reply.Failure.empty()) return {web::BackendStatus::Failed, {}};
  return {web::BackendStatus::Done, reply.Reply};
}

std::span<const uint8_t> BytesOf(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

}  // namespace

std::string SystemRandomToken() {
  std::array<uint8_t, web::kTokenBytes> bytes{};
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  return web::TokenFromBytes(bytes);
}

// Every call runs on the lexicon window's thread, as the classic requests do.
class WebPlayerServer::Backend : public web::WebBackend {
 public:
  explicit Backend(LexiconWindow& lexicon) : lexicon_(lexicon) {}

  web::BackendReply Request(std::string_view text) override {
    lexicon::ServiceReply reply;
    const CallResult r = Run([&] { reply = Service().Ask(text, lexicon::RequestOrigin::Web); });
    return ReplyOf(r, reply);
  }
  web::BackendReply Store(const std::string& base, std::string_view bytes) override {
    lexicon::ServiceReply reply;
    const CallResult r = Run([&] { reply = Service().StoreResultBytes(base, BytesOf(bytes)); });
    return ReplyOf(r, reply);
  }
  web::BackendReply Continue(std::string_view bytes) override {
    lexicon::ServiceReply reply;
    const CallResult r = Run([&] { reply = Service().ContinueFromBytes(BytesOf(bytes)); });
    return ReplyOf(r, reply);
  }
  web::BackendStatus ReportEntries(std::vector<lexicon::ReportEntryInfo>& entries) override {
    bool listed = false;
    const CallResult r = Run([&] {
      Service().NoteWebActivity();
      listed = Service().ListReportEntries(entries);
    });
    if (r != CallResult::Done) return StatusOf(r);
    return listed ? web::BackendStatus::Done : web::BackendStatus::NotFound;
  }
  web::BackendStatus ReportEntry(const std::string& name, std::string& bytes) override {
    lexicon::ReportError e = lexicon::ReportError::None;
    const CallResult r = Run([&] {
      Service().NoteWebActivity();
      e = Service().ReadReportEntry(name, [&](std::span<const uint8_t> piece) {
        bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
      });
    });
    if (r != CallResult::Done) return StatusOf(r);
    if (e == lexicon::ReportError::None) return web::BackendStatus::Done;
    bytes.clear();
    return e == lexicon::ReportError::EntryMissing || e == lexicon::ReportError::NoArchive
               ? web::BackendStatus::NotFound
               : web::BackendStatus::Failed;
  }
  web::BackendStatus MediaFile(const std::string& name, std::string& path) override {
    std::optional<std::string> file;
    const CallResult r = Run([&] {
      Service().NoteWebActivity();
      file = Service().MediaFile(name);
    });
    if (r != CallResult::Done) return StatusOf(r);
    if (!file) return web::BackendStatus::NotFound;
    path = *file;
    return web::BackendStatus::Done;
  }
  void NoteActivity() override {
    (void)Run([&] { Service().NoteWebActivity(); });
  }
  void StreamOpened() override {
    (void)Run([&] { Service().WebEventStreamOpened(); });
  }
  void StreamClosed() override {
    (void)Run([&] { Service().WebEventStreamClosed(); });
  }

 private:
  lexicon::LexiconService& Service() { return lexicon_.Service(); }
  CallResult Run(const std::function<void()>& call) { return lexicon_.RunOnWindowThread(call, kCallBound); }

  LexiconWindow& lexicon_;
};

WebPlayerServer::WebPlayerServer(LexiconWindow& lexicon) : lexicon_(lexicon) {}

WebPlayerServer::~WebPlayerServer() { Stop(); }

bool WebPlayerServer::StartFor(const StarterContext& context) {
  context_ = context;
  const std::string markerPath = context.ContentPath("\\" + std::string(web::kMarkerFileName));
  std::vector<uint8_t> bytes;
  if (!win::FileExists(markerPath) || !win::TryReadFileBytes(markerPath, bytes)) return false;
  if (bytes.size() > web::kMaxMarkerBytes) return false;
  std::vector<web::MarkerProblem> problems;
  marker_ =
      web::ParseWebPlayerMarker(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), problems);
  if (marker_.Practice.empty() && marker_.Test.empty()) return false;
  token_ = SystemRandomToken();
  if (token_.empty()) return false;
  backend_ = std::make_unique<Backend>(lexicon_);
  auto server =
      std::make_unique<web::LoopbackServer>(web::ServerSetup{context.ContentRoot, '\\', token_, backend_.get()});
  if (!server->Start()) return false;
  server_ = std::move(server);
  lexicon_.SetWebEofHandler([server = server_.get()](const std::string& address) { server->PlaybackEnded(address); });
  return true;
}

bool WebPlayerServer::HasPage(WebPage page) const {
  if (!server_) return false;
  const std::string& relative = page == WebPage::Practice ? marker_.Practice : marker_.Test;
  if (relative.empty()) return false;
  std::string native = "\\" + relative;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return win::FileExists(context_.ContentPath(native));
}

bool WebPlayerServer::OpenPage(WebPage page) {
  if (!HasPage(page)) return false;
  const std::string& relative = page == WebPage::Practice ? marker_.Practice : marker_.Test;
  const std::string folder = TempNameFolder();
  std::string file;
  for (int n = 0; n < 1000 && file.empty(); ++n) {
    const std::string candidate = folder + "~open" + std::to_string(n) + ".html";
    if (!win::FileExists(candidate)) file = candidate;
  }
  if (file.empty()) return false;
  const std::string html =
      web::RedirectFileHtml(web::SignInUrl(server_->Port(), token_, "/" + text::PercentEncode(relative, "/")));
  if (!win::WriteFileBytes(file, BytesOf(html))) return false;
  // The program for .html files, not Internet Explorer by preference: the
  // web player is for today's browsers.
  const std::string browser = FindAssociatedProgram(file);
  return StartBrowser(browser, "\"" + file + "\"");
}

void WebPlayerServer::Stop() {
  if (!server_) return;
  lexicon_.SetWebEofHandler({});
  // The server's threads may be waiting for this very thread to run their
  // calls: it keeps serving its messages until the server has stopped.
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    server_->Stop();
    stopped = true;
  });
  bool quit = false;
  WPARAM quitCode = 0;
  while (!stopped) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  stopper.join();
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  server_.reset();
  backend_.reset();
}

}  // namespace qrvl::starter

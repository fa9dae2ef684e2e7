#include "WebPlayerServer.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>

#include "CourseLaunch.h"
#include "Files.h"
#include "LexiconWindow.h"
#include "TempFiles.h"
#include "text/PercentEncoding.h"
#include "web/WebGate.h"
#include "web/WebPages.h"

namespace qrvl::starter {

namespace {

// How long a server thread waits for its turn on the service: longer than any
// classic reply may take (5 s), so a busy window is waited for, a hung one is
// not.
constexpr std::chrono::milliseconds kCallBound{8000};

// The one place where what became of a call, the turn and the service's
// result, becomes what the server answers.
web::BackendStatus StatusOf(CallResult r, lexicon::ServiceStatus s) {
  if (r != CallResult::Done) return web::BackendStatus::Unavailable;
  switch (s) {
    case lexicon::ServiceStatus::Done: return web::BackendStatus::Done;
    case lexicon::ServiceStatus::NotFound: return web::BackendStatus::NotFound;
    case lexicon::ServiceStatus::Failed: break;
  }
  return web::BackendStatus::Failed;
}

web::BackendReply ReplyOf(CallResult r, const lexicon::ServiceReply& reply) {
  const web::BackendStatus status = StatusOf(r, reply.Status);
  if (status != web::BackendStatus::Done) return {status, {}};
  return {status, reply.Value};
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

// Every call takes its turn on the service with the classic requests, on the
// server's own thread.
class WebPlayerServer::Backend : public web::WebBackend {
 public:
  Backend(LexiconWindow& lexicon, WebPlayerServer& owner) : lexicon_(lexicon), owner_(owner) {}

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
    lexicon::ServiceResult<std::vector<lexicon::ReportEntryInfo>> listed;
    const CallResult r = Run([&] { listed = Service().ListReportEntries(); });
    entries = std::move(listed.Value);
    return StatusOf(r, listed.Status);
  }
  web::BackendStatus ReportEntry(const std::string& name, std::string& bytes) override {
    lexicon::ServiceResult<> read;
    const CallResult r = Run([&] {
      read = Service().ReadReportEntry(name, [&](std::span<const uint8_t> piece) {
        bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
      });
    });
    const web::BackendStatus status = StatusOf(r, read.Status);
    if (status != web::BackendStatus::Done) bytes.clear();
    return status;
  }
  web::BackendStatus MediaFile(const std::string& name, std::string& path) override {
    lexicon::ServiceResult<std::string> file;
    const CallResult r = Run([&] { file = Service().MediaFile(name); });
    path = std::move(file.Value);
    return StatusOf(r, file.Status);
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
  void HandOffUsed(const std::string& token) override { owner_.ForgetHandOff(token); }

 private:
  lexicon::LexiconService& Service() { return lexicon_.Service(); }
  CallResult Run(const std::function<void()>& call) { return lexicon_.TakeServiceTurn(call, kCallBound); }

  LexiconWindow& lexicon_;
  WebPlayerServer& owner_;
};

namespace {

// A file of the course addressed by its own name: the long form of the path
// must be the root's long form and the very names the address gave (letter
// case aside), so that a short name (PRAC~ZTU.HTM) cannot stand for a file
// whose own name the path checks never saw.
bool IsOwnNameBelow(const std::string& root, const std::string& longRoot, const std::string& full) {
  if (longRoot.empty() || full.compare(0, root.size(), root) != 0) return false;
  std::string rest = full.substr(root.size());
  if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  std::string expected = longRoot;
  if (expected.back() != '\\') expected += '\\';
  expected += rest;
  const std::string actual = win::LongPathName(full);
  return !actual.empty() && ::lstrcmpiA(actual.c_str(), expected.c_str()) == 0;
}

}  // namespace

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
  secret_ = SystemRandomToken();
  if (secret_.empty()) return false;
  backend_ = std::make_unique<Backend>(lexicon_, *this);
  web::ServerSetup setup{context.ContentRoot, '\\', secret_, backend_.get(), {}};
  setup.IsOwnName = [root = context.ContentRoot, longRoot = win::LongPathName(context.ContentRoot)](
                        const std::string& full) { return IsOwnNameBelow(root, longRoot, full); };
  auto server = std::make_unique<web::LoopbackServer>(std::move(setup));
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
  const std::string token = SystemRandomToken();
  if (token.empty()) return false;
  const std::string file = WriteRedirectFile(token, "/" + text::PercentEncode(relative, "/"));
  if (file.empty()) return false;
  {
    const std::lock_guard lock(redirectFilesMutex_);
    redirectFiles_[token] = file;
  }
  if (const std::optional<std::string> pushedOut = server_->AddHandOff(token)) ForgetHandOff(*pushedOut);
  // The program for .html files, not Internet Explorer by preference: the
  // web player is for today's browsers.
  const std::string browser = FindAssociatedProgram(file);
  if (StartBrowser(browser, "\"" + file + "\"")) return true;
  ForgetHandOff(token);  // no browser will read it: its token goes with it
  return false;
}

std::string WebPlayerServer::WriteRedirectFile(const std::string& token, const std::string& next) {
  const std::string html = web::RedirectFileHtml(web::SignInUrl(server_->Port(), token, next));
  const std::string folder = TempNameFolder();
  // A random name, made only if no file has it: no search through the names
  // earlier runs may have left, and nothing of another program's overwritten.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string random = SystemRandomToken();
    if (random.empty()) return {};
    const std::string file =
        folder + std::string(web::kRedirectFileStem) + random.substr(0, 16) + std::string(web::kRedirectFileExtension);
    if (win::WriteNewFileBytes(file, BytesOf(html))) return file;
  }
  return {};
}

void WebPlayerServer::ForgetHandOff(const std::string& token) {
  std::string file;
  {
    const std::lock_guard lock(redirectFilesMutex_);
    const auto it = redirectFiles_.find(token);
    if (it == redirectFiles_.end()) return;
    file = std::move(it->second);
    redirectFiles_.erase(it);
  }
  ::DeleteFileA(file.c_str());
}

void WebPlayerServer::Stop() {
  if (!server_) return;
  lexicon_.SetWebEofHandler({});
  // The server's threads need nothing of this thread: a call of theirs holds
  // the service's turn to its end, so the stop waits only for them.
  server_->Stop();
  std::map<std::string, std::string> left;
  {
    const std::lock_guard lock(redirectFilesMutex_);
    left.swap(redirectFiles_);
  }
  for (const auto& [token, file] : left) ::DeleteFileA(file.c_str());
  server_.reset();
  backend_.reset();
  // What a page made and did not delete, and what an earlier run that ended
  // without this left.
  CleanWebTempFiles();
}

}  // namespace qrvl::starter

// The server over real sockets on 127.0.0.1, with a recording stand-in for
// the lexicon service: the gate, the files, the bounds, every address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "web/WebLimits.h"
#include "web/LoopbackServer.h"

using namespace qrvl::web;
namespace fs = std::filesystem;

namespace {

// `kSecret` is the session secret the server is set up with. `kHandOff` is a different token of
// the same length, added during the sign-in test.
const std::string kSecret = "00112233445566778899aabbccddeeff";
const std::string kHandOff = "ffeeddccbbaa99887766554433221100";

// Answers as the service would, in outline, and records what reached it.
class FakeBackend : public WebBackend {
 public:
  // Guards Calls and the counters; Record, the stream callbacks and Touches take it, and tests
  // take it before reading them.
  std::mutex Mutex;
  std::vector<std::string> Calls;  // what reached the service, in order
  // Switches the report between NotFound and two fixed entries; tests set it between requests.
  bool ReportOpen = false;
  std::string MediaPath;  // the file behind "/media/~tempo0.wav"
  int Activity = 0;
  // OpenStreams rises and falls with event streams, while StreamsEver only rises, so a stream
  // opened and closed still shows in Touches.
  int OpenStreams = 0;
  int StreamsEver = 0;

  // Three outcomes by text. "1\tL\ta\tb" gives a default reply, which the server answers with 204.
  // "1\tS\tx\ty" gives Failed, answered with 500. Anything else gives Done, with the text echoed
  // after "reply:".
  BackendReply Request(std::string_view text) override {
    Record(std::string(text));
    if (text == "1\tL\ta\tb") return {};
    if (text == "1\tS\tx\ty") return {BackendStatus::Failed, {}};
    return {BackendStatus::Done, "reply:" + std::string(text)};
  }
  // Records base and body length; base=Les%201 with body "result" is expected as "store Les 1 6".
  BackendReply Store(const std::string& base, std::string_view bytes) override {
    Record("store " + base + " " + std::to_string(bytes.size()));
    return {BackendStatus::Done, "OK"};
  }
  BackendReply Continue(std::string_view bytes) override {
    Record("continue " + std::to_string(bytes.size()));
    // Always Unavailable, which the keep-alive test expects as 503.
    return {BackendStatus::Unavailable, {}};
  }
  BackendStatus ReportEntries(std::vector<qrvl::lexicon::ReportEntryInfo>& entries) override {
    // Records "list" even when the report is closed, so the keep-alive test expects it twice.
    Record("list");
    if (!ReportOpen) return BackendStatus::NotFound;
    entries = {{"rehearsal.txt", 3}, {"base1", 5}};
    return BackendStatus::Done;
  }
  // "big" yields 200000 bytes for the large-reply test. Only "base 1", decoded from base%201,
  // yields "hello"; any other name, or a closed report, is NotFound.
  BackendStatus ReportEntry(const std::string& name, std::string& bytes) override {
    Record("entry " + name);
    if (ReportOpen && name == "big") {
      bytes.assign(200000, 'b');  // larger than one write of the head and body together
      return BackendStatus::Done;
    }
    if (!ReportOpen || name != "base 1") return BackendStatus::NotFound;
    bytes = "hello";
    return BackendStatus::Done;
  }
  BackendStatus MediaFile(const std::string& name, std::string& path) override {
    Record("media " + name);
    // Only ~tempo0.wav resolves, to the temp file outside the course root, so media can come from
    // a folder the file route never serves.
    if (name != "~tempo0.wav") return BackendStatus::NotFound;
    path = MediaPath;
    return BackendStatus::Done;
  }
  void NoteActivity() override {
    std::lock_guard lock(Mutex);
    ++Activity;
  }
  void StreamOpened() override {
    std::lock_guard lock(Mutex);
    ++OpenStreams;
    ++StreamsEver;
  }
  void StreamClosed() override {
    std::lock_guard lock(Mutex);
    --OpenStreams;
  }
  // After a successful sign-in this is expected to be the only recorded call.
  void HandOffUsed(const std::string& token) override { Record("hand-off " + token); }
  void Record(std::string call) {
    std::lock_guard lock(Mutex);
    Calls.push_back(std::move(call));
  }
  // Whatever reached the service or counted as the page's.
  size_t Touches() {
    std::lock_guard lock(Mutex);
    // Counts calls, activity notes and streams ever opened. Zero means a request reached nothing
    // in the service, and the sum only grows.
    return Calls.size() + static_cast<size_t>(Activity + StreamsEver);
  }
};

// Status stays 0 when no complete head arrived before the deadline or the close.
struct Reply {
  int Status = 0;
  std::string Head;
  std::string Body;
  // Set when recv returned 0 or an error, that is, the server closed or reset the connection.
  bool Closed = false;
  std::string Header(const std::string& name) const {
    const std::string key = "\r\n" + name + ": ";
    const size_t at = Head.find(key);
    if (at == std::string::npos) return "<none>";
    const size_t start = at + key.size();
    // Head keeps the CRLF after its last header, so the search for the line's end always succeeds.
    return Head.substr(start, Head.find("\r\n", start) - start);
  }
};

// A blocking client socket to 127.0.0.1. Bytes past one reply are kept only by ReadUntil; Read
// drops them, so each test waits for a reply before sending the next request.
class Connection {
 public:
  explicit Connection(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket() leaves -1 in `fd_`, so connect fails too and `Ok()` reports either
    // failure.
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool Ok() const { return ok_; }
  bool SendAll(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; the
      // chunked test relies on that to stop sending.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Everything that arrives until `marker` is seen, the peer closes or the time is up.
  std::string ReadUntil(const std::string& marker, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // What arrives after the marker stays in `pending_` for the next call, so successive reads of
    // an event stream see every byte once.
    while (pending_.find(marker) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      // A timeout (0) or an error from poll ends the wait with whatever has arrived.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending_.append(buf, static_cast<size_t>(n));
    }
    const size_t at = pending_.find(marker);
    // Without the marker, everything pending is returned and `pending_` is emptied.
    const size_t cut = at == std::string::npos ? pending_.size() : at + marker.size();
    std::string out = pending_.substr(0, cut);
    pending_.erase(0, cut);
    return out;
  }
  // Reads one reply: the head, then Content-Length bytes or up to the close.
  Reply Read(int timeoutMs = 15000) {
    Reply r;
    std::string data;
    size_t headEnd = std::string::npos;
    size_t want = std::string::npos;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Stops once the head plus Content-Length bytes are in. Without a length it reads until
      // close or deadline.
      if (headEnd != std::string::npos && want != std::string::npos && data.size() >= headEnd + want) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        r.Closed = true;
        break;
      }
      data.append(buf, static_cast<size_t>(n));
      if (headEnd == std::string::npos) {
        const size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        // `headEnd` points past the blank line, while Head keeps the last header's CRLF for
        // Header().
        headEnd = end + 4;
        r.Head = data.substr(0, end + 2);
        const std::string cl = r.Header("Content-Length");
        if (cl != "<none>") want = std::stoull(cl);
        // 204 and 304 replies carry no body whatever their headers say, so the read ends right
        // after the head.
        if (r.Head.find(" 204 ") != std::string::npos || r.Head.find(" 304 ") != std::string::npos) want = 0;
      }
    }
    if (headEnd != std::string::npos) {
      // With a known length the body is cut to it, and extra bytes are dropped.
      r.Body = data.substr(headEnd, want == std::string::npos ? std::string::npos : want);
      // Characters 9 to 11 of "HTTP/1.1 200 ..." are the status code.
      r.Status = std::stoi(r.Head.substr(9, 3));
    }
    return r;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string pending_;
};

class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id and test name, so runs and tests never share files. A
    // leftover from an earlier run is removed first.
    root_ = fs::temp_directory_path() / ("qrvl_web_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "course" / "Web");
    fs::create_directories(root_ / "temp");
    Write(root_ / "course" / "Web" / "practice.html", "<p>practice</p>");
    // outside.txt lies one level above the served course folder; traversal cases aim at it and
    // must never return it.
    Write(root_ / "outside.txt", "secret");
    std::string media(300000, '\0');
    // Each byte is char(i * 7), so any offset can be checked without reading the file; byte 299990
    // is char(299990 * 7).
    for (size_t i = 0; i < media.size(); ++i) media[i] = static_cast<char>(i * 7);
    Write(root_ / "temp" / "~tempo0.wav", media);
    backend_.MediaPath = (root_ / "temp" / "~tempo0.wav").string();
    // The server serves root_/course with '/' as separator, checks the proof against `kSecret` and
    // calls `backend_`. The callback rejects full paths containing "ALIAS~", which gives the 404
    // in the alias case.
    server_ = std::make_unique<LoopbackServer>(
        ServerSetup{(root_ / "course").string(), '/', kSecret, &backend_, [](const std::string& full) {
                      return full.find("ALIAS~") == std::string::npos;  // a stand-in for a short name
                    }});
    ASSERT_TRUE(server_->Start());
    port_ = server_->Port();
    // A zero port is taken as failure to listen.
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    // The server is destroyed before its folder is removed.
    server_.reset();
    fs::remove_all(root_);
  }
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Proof() const { return "X-Quorvel-Session: " + kSecret + "\r\n"; }
  std::string OwnOrigin() const { return "Origin: http://" + Host() + "\r\n"; }
  // A request as the signed-in page sends it: the right Host and session
  // proof, and for a POST its own origin; `extra` adds headers.
  std::string Get(const std::string& target, const std::string& extra = "") const {
    return "GET " + target + " HTTP/1.1\r\nHost: " + Host() + "\r\n" + Proof() + extra + "\r\n";
  }
  std::string Post(const std::string& target, const std::string& body, const std::string& extra = "") const {
    // A POST gets the page's own Origin unless `extra` brings an Origin, so a test can swap in a
    // foreign one without sending two.
    return PostAs(Proof() + (extra.find("Origin:") == std::string::npos ? OwnOrigin() : ""), target, body, extra);
  }
  std::string PostAs(const std::string& who, const std::string& target, const std::string& body,
                     const std::string& extra = "") const {
    // Content-Length always matches the body. Other framing, such as a second length or chunking,
    // comes in through `extra`.
    return "POST " + target + " HTTP/1.1\r\nHost: " + Host() + "\r\n" + who + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  // A fresh connection per request, so a server close after an error cannot spill into the next
  // case.
  Reply Exchange(const std::string& raw) {
    Connection c(port_);
    EXPECT_TRUE(c.Ok());
    c.SendAll(raw);
    return c.Read();
  }

  fs::path root_;
  FakeBackend backend_;
  std::unique_ptr<LoopbackServer> server_;
  uint16_t port_ = 0;
};

}  // namespace

// Framing, embedding by other origins and referrers are refused on every
// reply the server makes itself.
void ExpectGuarded(const Reply& r, const std::string& what) {
  EXPECT_EQ(r.Header("X-Frame-Options"), "DENY") << what;
  EXPECT_EQ(r.Header("Content-Security-Policy"), "frame-ancestors 'none'") << what;
  EXPECT_EQ(r.Header("Cross-Origin-Resource-Policy"), "same-origin") << what;
  EXPECT_EQ(r.Header("Referrer-Policy"), "no-referrer") << what;
  EXPECT_EQ(r.Header("Cache-Control"), "no-store") << what;
  // Date must be present, and keep-alive is expected even on sign-in and on the 416 reply.
  EXPECT_NE(r.Header("Date"), "<none>") << what;
  EXPECT_EQ(r.Header("Connection"), "keep-alive") << what;
  // No CORS header and no cookie ever appear; the secret travels only in the X-Quorvel-Session
  // header.
  EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), "<none>") << what;
  EXPECT_EQ(r.Header("Set-Cookie"), "<none>") << what;
}

TEST_F(LoopbackServerTest, HandOffSignsInOnceAndHandsTheSecretToTheOrigin) {
  const auto signIn = [&](const std::string& token, const std::string& next) {
    // The sign-in request carries no proof header; only the query token is checked.
    return Exchange("GET /auth?token=" + token + "&next=" + next + " HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
  };
  // Before AddHandOff the token is unknown, so even a well-formed one gets 403.
  EXPECT_EQ(signIn(kHandOff, "%2FWeb%2Fpractice.html").Status, 403) << "a token never handed off";
  // A false return means nothing was pushed out to make room.
  EXPECT_FALSE(server_->AddHandOff(kHandOff));
  EXPECT_EQ(signIn(kSecret, "/Web/practice.html").Status, 403) << "the session secret is no hand-off token";
  // An off-site next address gets 400 without spending the token, as the valid sign-in that
  // follows still succeeds.
  EXPECT_EQ(signIn(kHandOff, "//evil.example/").Status, 400);
  const Reply ok = signIn(kHandOff, "%2FWeb%2Fpractice.html");
  EXPECT_EQ(ok.Status, 200);
  ExpectGuarded(ok, "sign-in");
  // The 200 page stores the secret in localStorage under "qrvl-session" and replaces the location
  // with the decoded next path.
  EXPECT_NE(ok.Body.find("localStorage.setItem(\"qrvl-session\", \"" + kSecret + "\")"), std::string::npos);
  EXPECT_NE(ok.Body.find("location.replace(\"/Web/practice.html\")"), std::string::npos);
  const Reply again = signIn(kHandOff, "%2FWeb%2Fpractice.html");
  EXPECT_EQ(again.Status, 403) << "a hand-off token signs in once";
  // The refused second attempt carries no trace of the secret.
  EXPECT_EQ(again.Body.find(kSecret), std::string::npos);
  std::lock_guard lock(backend_.Mutex);
  EXPECT_EQ(backend_.Calls, std::vector<std::string>{"hand-off " + kHandOff}) << "its redirect file can go";
}

TEST_F(LoopbackServerTest, HostileRequestsGetTheirStatusAndChangeNothing) {
  const std::string h = "Host: " + Host() + "\r\n";
  const std::string wrongProof = "X-Quorvel-Session: ffffffffffffffffffffffffffffffff\r\n";
  const std::string oldCookie = "Cookie: qrvl_session=" + kSecret + "\r\n";
  // Same loopback address, port one higher, so only the port differs from the page's own origin.
  const std::string elsewhere = "Origin: http://127.0.0.1:" + std::to_string(port_ + 1) + "\r\n";
  struct Case {
    const char* what;
    std::string raw;
    int status;
  };
  // Expected statuses are 403 for the gate and for refused paths, 400 for malformed framing, field
  // names or encoding, and 404 for names that cannot exist. 405 is for wrong methods, 411 for an
  // unreadable length and 413 for an oversized body. PUT with no origin is stopped by the gate,
  // while PUT with the page's origin passes it and gets 405.
  const std::vector<Case> cases = {
      {"wrong Host",
       "GET /Web/practice.html HTTP/1.1\r\nHost: evil.example:" + std::to_string(port_) + "\r\n" + Proof() + "\r\n",
       403},
      {"localhost name",
       "GET /api/report HTTP/1.1\r\nHost: localhost:" + std::to_string(port_) + "\r\n" + Proof() + "\r\n", 403},
      {"no Host", "GET /Web/practice.html HTTP/1.1\r\n" + Proof() + "\r\n", 403},
      {"two Hosts", "GET /Web/practice.html HTTP/1.1\r\n" + h + "Host: evil.example\r\n" + Proof() + "\r\n", 403},
      {"no proof", "GET /api/report HTTP/1.1\r\n" + h + "\r\n", 403},
      {"wrong proof", "GET /api/report HTTP/1.1\r\n" + h + wrongProof + "\r\n", 403},
      {"proof twice", "GET /api/report HTTP/1.1\r\n" + h + Proof() + wrongProof + "\r\n", 403},
      {"the secret as a cookie (what another port would have seen)",
       "GET /api/report/entry?name=base%201 HTTP/1.1\r\n" + h + oldCookie + "\r\n", 403},
      {"secret in the query only", "GET /api/report?secret=" + kSecret + " HTTP/1.1\r\n" + h + "\r\n", 403},
      {"event stream without proof", "GET /api/events HTTP/1.1\r\n" + h + "\r\n", 403},
      {"POST without proof", PostAs(OwnOrigin(), "/api/request", "0\tT\tc\tword"), 403},
      {"POST with neither Origin nor Sec-Fetch-Site", PostAs(Proof(), "/api/request", "0\tR\ta\tb"), 403},
      {"POST typed by the user (Sec-Fetch-Site: none)",
       PostAs(Proof(), "/api/request", "0\tR\ta\tb", "Sec-Fetch-Site: none\r\n"), 403},
      {"foreign Origin on POST", Post("/api/request", "0\tR\ta\tb", "Origin: http://evil.example\r\n"), 403},
      {"null Origin on POST", Post("/api/request", "0\tR\ta\tb", "Origin: null\r\n"), 403},
      {"Origin of another loopback port", Post("/api/store?base=x", "data", elsewhere), 403},
      {"cross-site fetch", Post("/api/store?base=x", "data", "Sec-Fetch-Site: cross-site\r\n"), 403},
      {"foreign Origin on continue", Post("/api/continue", "PK", "Origin: http://127.0.0.1:1\r\n"), 403},
      {"report read by another port", Get("/api/report", elsewhere), 403},
      {"entry read by another site", Get("/api/report/entry?name=base%201", "Sec-Fetch-Site: same-site\r\n"), 403},
      {"event stream of another port", Get("/api/events", elsewhere + "Sec-Fetch-Site: same-site\r\n"), 403},
      {"two Origins", Post("/api/request", "0\tR\ta\tb", OwnOrigin() + "Origin: http://evil.example\r\n"), 403},
      {"PUT without an origin", "PUT /Web/practice.html HTTP/1.1\r\n" + h + "Content-Length: 1\r\n\r\nx", 403},
      {"blank before a colon", Get("/api/report", "X-Pad : 1\r\n"), 400},
      {"blank before the proof's colon",
       "GET /api/report HTTP/1.1\r\n" + h + "X-Quorvel-Session : " + kSecret + "\r\n\r\n", 400},
      {"two lengths", Post("/api/request", "0\tR\ta\tb", "Content-Length: 2\r\n"), 400},
      {"length beside chunks", Post("/api/request", "0\tR\ta\tb", "Transfer-Encoding: chunked\r\n"), 400},
      {"a mark in a field name", Get("/api/report", "X(y): 1\r\n"), 400},
      // from here on the gate lets them in
      {"dot-dot", Get("/../outside.txt"), 403},
      {"encoded dot-dot", Get("/%2e%2e/outside.txt"), 403},
      {"mixed-case encoding", Get("/Web/%2E%2e/%2e%2E/outside.txt"), 403},
      {"double encoding", Get("/%252e%252e/outside.txt"), 403},
      {"backslash", Get("/Web\\..\\..\\outside.txt"), 403},
      {"encoded backslash", Get("/Web%5c..%5c..%5coutside.txt"), 403},
      {"drive letter", Get("/C:/Windows/win.ini"), 403},
      {"encoded drive", Get("/C%3A%5CWindows%5Cwin.ini"), 403},
      {"UNC", Get("//server/share/x"), 403},
      {"stream", Get("/Web/practice.html::$DATA"), 403},
      {"device", Get("/Web/CON"), 403},
      {"device with extension", Get("/nul.txt"), 403},
      {"short name", Get("/PROGRA~1/x"), 403},
      {"another name of a file", Get("/Web/ALIAS~ZQ.HTM"), 404},
      {"trailing dot", Get("/Web/practice.html."), 403},
      {"malformed encoding", Get("/Web/%zz.html"), 400},
      {"truncated encoding", Get("/Web/p%2"), 400},
      {"encoded zero", Get("/Web/practice.html%00.txt"), 400},
      {"folder", Get("/Web/"), 404},
      {"root", Get("/"), 404},
      {"missing file", Get("/Web/none.html"), 404},
      {"unknown api", Get("/api/none"), 404},
      {"media never issued", Get("/media/~tempo9.wav"), 404},
      {"media with a folder", Get("/media/x%2f~tempo0.wav"), 404},
      {"media with a backslash", Get("/media/..%5c~tempo0.wav"), 404},
      {"media malformed", Get("/media/%zz"), 400},
      {"media traversal", Get("/media/..%2f..%2foutside.txt"), 404},
      {"PUT", "PUT /Web/practice.html HTTP/1.1\r\n" + h + OwnOrigin() + "Content-Length: 1\r\n\r\nx", 405},
      {"DELETE", "DELETE /Web/practice.html HTTP/1.1\r\n" + h + OwnOrigin() + "\r\n", 405},
      {"foreign preflight",
       "OPTIONS /api/request HTTP/1.1\r\n" + h +
           "Origin: http://evil.example\r\nAccess-Control-Request-Method: POST\r\n"
           "Access-Control-Request-Headers: x-quorvel-session\r\n\r\n",
       403},
      {"OPTIONS", "OPTIONS /api/request HTTP/1.1\r\n" + h + Proof() + OwnOrigin() + "\r\n", 405},
      {"body over the bound",
       "POST /api/store?base=x HTTP/1.1\r\n" + h + Proof() + OwnOrigin() +
           "Content-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n",
       413},
      {"head over the bound",
       "GET /Web/practice.html HTTP/1.1\r\n" + h + Proof() + "X-Pad: " + std::string(kMaxHeadBytes, 'a') + "\r\n\r\n",
       400},
      {"bad content length",
       "POST /api/request HTTP/1.1\r\n" + h + Proof() + OwnOrigin() + "Content-Length: -5\r\n\r\n", 411},
      {"store without base", Post("/api/store", "x"), 400},
      {"store with a tab in base", Post("/api/store?base=a%09b", "x"), 400},
      {"store with a line break in base", Post("/api/store?base=a%0Ab", "x"), 400},
      {"store with a folder in base", Post("/api/store?base=..%2Fx", "x"), 400},
      {"store with a stream in base", Post("/api/store?base=x%3A%24DATA", "x"), 400},
      {"store with an overlong base", Post("/api/store?base=" + std::string(101, 'b'), "x"), 400},
      {"garbage request line", "NONSENSE\r\n\r\n", 400},
  };
  // The number of entries before "dot-dot", all refused by the gate. It must be kept equal to that
  // count whenever cases are added or removed before that point.
  const ptrdiff_t kGateCases = 28;
  for (const Case& c : cases) {
    const Reply r = Exchange(c.raw);
    // What the gate refuses (the cases up to the first path) reaches
    // nothing and does not count as the page's sign of life.
    if (&c - cases.data() < kGateCases) {
      // Touches is cumulative and these cases come first, so a zero after each proves none of them
      // reached the service.
      EXPECT_EQ(backend_.Touches(), 0u) << c.what;
    }
    EXPECT_EQ(r.Status, c.status) << c.what;
    EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), "<none>") << c.what;
    EXPECT_EQ(r.Header("Set-Cookie"), "<none>") << c.what;
    // No body may contain even the word "secret", which also covers the case that put it in the
    // query.
    EXPECT_EQ(r.Body.find("secret"), std::string::npos) << c.what;
    EXPECT_EQ(r.Body.find(kSecret), std::string::npos) << c.what;
  }
  // Past the gate only the media lookups of the media cases reached the service.
  std::lock_guard lock(backend_.Mutex);
  // rfind at position 0 is a starts-with test, so every recorded call begins with "media ".
  for (const std::string& call : backend_.Calls) EXPECT_EQ(call.rfind("media ", 0), 0u) << call;
}

TEST_F(LoopbackServerTest, CourseFilesAndMediaNeedNoProof) {
  // They are on the disc anyway; what the learner made is not.
  const std::string bare = "Host: " + Host() + "\r\n";
  // With only a Host header, a course file is 200 and a media range 206, while the report with the
  // same headers is 403.
  EXPECT_EQ(Exchange("GET /Web/practice.html HTTP/1.1\r\n" + bare + "\r\n").Status, 200);
  EXPECT_EQ(Exchange("GET /media/~tempo0.wav HTTP/1.1\r\n" + bare + "Range: bytes=0-1\r\n\r\n").Status, 206);
  EXPECT_EQ(Exchange("GET /api/report HTTP/1.1\r\n" + bare + "\r\n").Status, 403);
}

TEST_F(LoopbackServerTest, ChunkedBodyOverTheBoundIs413) {
  Connection c(port_);
  ASSERT_TRUE(c.Ok());
  c.SendAll("POST /api/store?base=x HTTP/1.1\r\nHost: " + Host() + "\r\n" + Proof() + OwnOrigin() +
            "Transfer-Encoding: chunked\r\n\r\n");
  // 1 MiB chunks, each preceded by its size in hex and followed by CRLF.
  const std::string chunk(size_t{1024} * 1024, 'z');
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
  // The reply is read while the body goes out: the server answers as soon as
  // the bound is passed and then closes, and a reply left unread when the
  // close resets the connection would be lost to this side.
  Reply reply;
  std::thread reader([&] { reply = c.Read(30000); });
  // Sends until just past `kMaxBodyBytes`, stopping early once a send fails because the server has
  // closed.
  for (uint64_t sent = 0; sent <= kMaxBodyBytes; sent += chunk.size()) {
    if (!c.SendAll(std::string(size) + chunk + "\r\n")) break;  // the server may stop reading
  }
  reader.join();
  EXPECT_EQ(reply.Status, 413) << "closed: " << reply.Closed << " head: " << reply.Head;
  std::lock_guard lock(backend_.Mutex);
  // The refused body reached nothing in the service.
  EXPECT_TRUE(backend_.Calls.empty());
}

TEST_F(LoopbackServerTest, SlowSenderIsDroppedAndOthersAreServed) {
  Connection slow(port_);
  ASSERT_TRUE(slow.Ok());
  // The head stops inside the Host header, so this connection holds an unfinished request.
  slow.SendAll("GET /Web/practice.html HTTP/1.1\r\nHost: ");  // and then nothing
  const auto start = std::chrono::steady_clock::now();
  // Another client is served while the slow one is still open.
  EXPECT_EQ(Exchange(Get("/Web/practice.html")).Status, 200);
  const Reply r = slow.Read(kRequestTimeoutMs + 10000);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Any of a close, 408 or 400 counts as dropping the slow sender.
  EXPECT_TRUE(r.Closed || r.Status == 408 || r.Status == 400) << r.Status;
  // The time runs from before the other exchange, so the margin covers both.
  EXPECT_LT(waited, std::chrono::milliseconds(kRequestTimeoutMs + 9000));
}

TEST_F(LoopbackServerTest, FilesWholeAndByRangeWithoutCors) {
  const Reply whole = Exchange(Get("/Web/practice.html"));
  EXPECT_EQ(whole.Status, 200);
  ExpectGuarded(whole, "a course file");
  EXPECT_EQ(whole.Body, "<p>practice</p>");
  EXPECT_EQ(whole.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");
  EXPECT_EQ(whole.Header("Access-Control-Allow-Origin"), "<none>");
  // Bytes 3 to 10, inclusive at both ends, of the 15-byte "<p>practice</p>" are the eight bytes
  // "practice".
  const Reply part = Exchange(Get("/Web/practice.html", "Range: bytes=3-10\r\n"));
  EXPECT_EQ(part.Status, 206);
  EXPECT_EQ(part.Body, "practice");
  EXPECT_EQ(part.Header("Content-Range"), "bytes 3-10/15");
  const Reply beyond = Exchange(Get("/Web/practice.html", "Range: bytes=15-\r\n"));
  EXPECT_EQ(beyond.Status, 416);
  ExpectGuarded(beyond, "a range beyond the end");
  EXPECT_EQ(beyond.Header("Content-Range"), "bytes */15");
  const Reply head = Exchange("HEAD /Web/practice.html HTTP/1.1\r\nHost: " + Host() + "\r\n" + Proof() + "\r\n");
  EXPECT_EQ(head.Status, 200);
  // HEAD reports the full length, 15, as GET would.
  EXPECT_EQ(head.Header("Content-Length"), "15");
}

TEST_F(LoopbackServerTest, EveryAddressOverOneKeptAliveConnection) {
  Connection c(port_);
  ASSERT_TRUE(c.Ok());
  auto exchange = [&](const std::string& raw) {
    EXPECT_TRUE(c.SendAll(raw));
    Reply r = c.Read();
    // Every reply on the shared connection must carry the guard headers; its request line labels
    // any failure.
    ExpectGuarded(r, raw.substr(0, raw.find('\r')));
    return r;
  };
  Reply r = exchange(Post("/api/request", "77\tT\tcat\tword"));
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "reply:77\tT\tcat\tword");
  // Request replies are declared windows-1252, unlike the utf-8 of HTML course files.
  EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=windows-1252");
  EXPECT_EQ(exchange(Post("/api/request", "1\tL\ta\tb")).Status, 204);
  EXPECT_EQ(exchange(Post("/api/request", "1\tS\tx\ty")).Status, 500);
  EXPECT_EQ(exchange(Post("/api/store?base=Les%201", "result")).Body, "OK");
  EXPECT_EQ(exchange(Post("/api/continue", "PK")).Status, 503);
  EXPECT_EQ(exchange(Get("/api/report")).Status, 404);
  // From here on the report lists two entries, sent as one "name\tsize\n" line each.
  backend_.ReportOpen = true;
  EXPECT_EQ(exchange(Get("/api/report")).Body, "rehearsal.txt\t3\nbase1\t5\n");
  EXPECT_EQ(exchange(Get("/api/report/entry?name=base%201")).Body, "hello");
  EXPECT_EQ(exchange(Get("/api/report/entry?name=none")).Status, 404);
  // A malformed name is 400 and never reaches ReportEntry; there is no "entry" call for it in the
  // expected calls.
  EXPECT_EQ(exchange(Get("/api/report/entry?name=%zz")).Status, 400);
  // An open range from 299990 on the 300000-byte file is its last ten bytes, 299990 to 299999.
  const Reply audio = exchange(Get("/media/~tempo0.wav", "Range: bytes=299990-\r\n"));
  EXPECT_EQ(audio.Status, 206);
  EXPECT_EQ(audio.Header("Content-Type"), "audio/wav");
  EXPECT_EQ(audio.Header("Content-Range"), "bytes 299990-299999/300000");
  ASSERT_EQ(audio.Body.size(), 10u);
  EXPECT_EQ(audio.Body[0], static_cast<char>(299990 * 7));
  // %7E decodes to '~', so both spellings reach the same media lookup, recorded as "media
  // ~tempo0.wav" twice.
  const Reply whole = exchange(Get("/media/%7Etempo0.wav"));
  ASSERT_EQ(whole.Body.size(), 300000u);
  EXPECT_EQ(whole.Body[123456], static_cast<char>(123456 * 7));
  EXPECT_EQ(exchange(Get("/Web/practice.html")).Status, 200);
  std::lock_guard lock(backend_.Mutex);
  const std::vector<std::string> expected = {
      "77\tT\tcat\tword", "1\tL\ta\tb", "1\tS\tx\ty",        "store Les 1 6",    "continue 2", "list", "list",
      "entry base 1",     "entry none", "media ~tempo0.wav", "media ~tempo0.wav"};
  // Compared in order, so the sequence of requests above fixes this list.
  EXPECT_EQ(backend_.Calls, expected);
  EXPECT_EQ(backend_.Activity, 8) << "files, media and the report count as the page's signs of life";
}

TEST_F(LoopbackServerTest, EventStreamTellsThePlaybackEndWhileItIsHeld) {
  {
    Connection c(port_);
    ASSERT_TRUE(c.Ok());
    c.SendAll(Get("/api/events"));
    // After its head the stream sends a ": open" comment line; reading stops there.
    std::string seen = c.ReadUntil(": open", 5000);
    EXPECT_NE(seen.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(seen.find("X-Frame-Options: DENY"), std::string::npos);
    EXPECT_EQ(seen.find("Access-Control"), std::string::npos);
    {
      std::lock_guard lock(backend_.Mutex);
      EXPECT_EQ(backend_.OpenStreams, 1);
    }
    // Pushes an "eof" event with the media address as its data to the held stream.
    server_->PlaybackEnded("/media/~tempo0.wav");
    seen = c.ReadUntil("data: /media/~tempo0.wav\n\n", 5000);
    EXPECT_NE(seen.find("event: eof\ndata: /media/~tempo0.wav\n\n"), std::string::npos);
    // A ": alive" comment follows within `kEventCommentSeconds` plus a margin.
    seen = c.ReadUntil(": alive", (kEventCommentSeconds + 3) * 1000);
    EXPECT_NE(seen.find(": alive"), std::string::npos) << "a comment line every few seconds";
  }
  // The stream's end is noticed at its next write (a comment within a few
  // seconds), and the service is told.
  int open = 1;
  // The connection closed when its block ended. The server learns of that only at a later write,
  // so the wait allows three comment intervals plus five seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kEventCommentSeconds + 5);
  while (open != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(backend_.Mutex);
    open = backend_.OpenStreams;
  }
  EXPECT_EQ(open, 0);
}

TEST_F(LoopbackServerTest, IdleConnectionsBeyondTheWorkersHoldThePageOnlyForTheHeadDeadline) {
  std::vector<std::unique_ptr<Connection>> idle;
  // Twice as many silent connections as worker threads, enough to occupy every worker.
  for (int i = 0; i < 2 * kWorkerThreads; ++i) {
    idle.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(idle.back()->Ok());
  }
  // Each worker waits at most the head deadline for its idle connection, so
  // the page's own request is served after two rounds of them at worst.
  Connection page(port_);
  ASSERT_TRUE(page.Ok());
  page.SendAll(Get("/Web/practice.html"));
  // Three head deadlines plus five seconds leave a round of slack over the two rounds expected at
  // worst.
  EXPECT_EQ(page.Read(3 * kRequestTimeoutMs + 5000).Status, 200);
  // A new request after that is still served, so the idle connections left the server working.
  EXPECT_EQ(Exchange(Post("/api/request", "1\tT\tc\tw")).Status, 200);
}

TEST_F(LoopbackServerTest, ATricklingBodyIsCutOffAtItsDeadline) {
  Connection slow(port_);
  ASSERT_TRUE(slow.Ok());
  const std::string body = "0\tR\tslow\tbody";
  const std::string whole = Post("/api/request", body);
  // Sends the complete head with its Content-Length, then the body one byte per Read wait.
  slow.SendAll(whole.substr(0, whole.size() - body.size()));
  // One byte a second: every read gets something, none stalls long enough
  // for civetweb's own timeout.
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  for (size_t i = 0; i < body.size() && !cut; ++i) {
    cut = !slow.SendAll(body.substr(i, 1));
    // The one-second Read is both the pause between bytes and the check for an early reply or
    // close.
    const Reply r = slow.Read(1000);
    cut = cut || r.Closed || r.Status != 0;
    if (r.Status != 0) {
      // A reply arriving mid-body must not be a success.
      EXPECT_NE(r.Status, 200);
    }
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(cut) << "the whole trickling body was taken";
  // The cut-off must come within `kBodyDeadlineMs` plus three seconds of the head being sent.
  EXPECT_LT(took, std::chrono::milliseconds(kBodyDeadlineMs + 3000));
  std::lock_guard lock(backend_.Mutex);
  // None of the body's text reached the service.
  EXPECT_TRUE(backend_.Calls.empty()) << "a body cut off reaches nothing";
}

TEST_F(LoopbackServerTest, ALargeReplyComesWholeAfterItsHead) {
  backend_.ReportOpen = true;
  Connection c(port_);
  ASSERT_TRUE(c.Ok());
  for (int i = 0; i < 2; ++i) {  // and the connection is still good for the next
    ASSERT_TRUE(c.SendAll(Get("/api/report/entry?name=big")));
    const Reply r = c.Read();
    EXPECT_EQ(r.Status, 200);
    ExpectGuarded(r, "a large entry");
    // The 200000 bytes arrive whole after the head, and the second round shows the connection
    // still carries the next request.
    EXPECT_EQ(r.Body, std::string(200000, 'b'));
  }
}

#include "web/LoopbackServer.h"

#include <civetweb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "lexicon/ReportEntryNames.h"
#include "text/PercentEncoding.h"
#include "web/ByteRange.h"
#include "web/ContentPath.h"
#include "web/HandOffTokens.h"
#include "web/WebGate.h"
#include "web/WebLimits.h"
#include "web/WebPages.h"
#include "web/WebRoute.h"
#include "web/WebText.h"

// Added to civetweb in CivetwebWithCut.c: ends a connection from another thread.
extern "C" int qrvl_mg_cut_connection(mg_connection* conn);

namespace qrvl::web {

namespace {

// One reader of the event stream: the events not yet sent to it, bounded (a
// page that does not read loses the oldest, never the server's memory).
struct EventQueue {
  std::deque<std::string> Pending;
  static constexpr size_t kMaxPending = 64;
};

struct Header {
  const char* Value = nullptr;
  int Count = 0;
};

Header FindHeader(const mg_request_info* ri, const char* name) {
  Header h;
  for (int i = 0; i < ri->num_headers; ++i) {
    if (mg_strcasecmp(ri->http_headers[i].name, name) == 0) {
      if (h.Count++ == 0) h.Value = ri->http_headers[i].value;
    }
  }
  return h;
}

std::string_view ValueOf(const Header& h) { return h.Value ? std::string_view(h.Value) : std::string_view(); }

// A field name of HTTP: letters, digits and a few marks, nothing else.
bool IsFieldName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// civetweb overwrites blanks between a field's name and its colon with NULs
// and takes the field; the standard asks for 400 (a proxy and a server that
// read such a name differently disagree on where a request ends). The NUL
// right after the name, short of the value, is the sign.
bool HadBlankBeforeColon(const mg_header& h) {
  const std::string_view name(h.name);
  const char* afterColonOrBlank = h.name + name.size() + 1;
  return afterColonOrBlank < h.value && *afterColonOrBlank == '\0';
}

// A head the standard says to refuse: a field name with a blank or a mark it
// may not hold, Content-Length twice, or a length beside a chunked body.
bool IsMalformedHead(const mg_request_info* ri) {
  int lengths = 0;
  int encodings = 0;
  for (int i = 0; i < ri->num_headers; ++i) {
    const mg_header& h = ri->http_headers[i];
    if (!IsFieldName(h.name) || HadBlankBeforeColon(h)) return true;
    if (mg_strcasecmp(h.name, "Content-Length") == 0) ++lengths;
    if (mg_strcasecmp(h.name, "Transfer-Encoding") == 0) ++encodings;
  }
  return lengths > 1 || (lengths > 0 && encodings > 0);
}

// "Sun, 13 Dec 2026 23:29:17 GMT"
std::string HttpDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[64];
  const size_t n = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return std::string(text, n);
}

// Whether civetweb keeps the connection after this request, as the client
// asked: its Connection header, or HTTP/1.1's default.
bool ClientKeepsAlive(const mg_connection* conn) {
  const char* asked = mg_get_header(conn, "Connection");
  if (asked) {
    std::string lower(asked);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("keep-alive") != std::string::npos;
  }
  const char* version = mg_get_request_info(conn)->http_version;
  return version && std::string_view(version) == "1.1";
}

// A reply's head, sent together with its body's first bytes in one write:
// civetweb's own header calls send every line in a write of its own, a
// system call and (with TCP_NODELAY) a packet each, which under Wine cost
// more than the rest of a small reply. Every head says that the reply is not
// to be stored and that no other origin may frame or embed it.
class ReplyHead {
 public:
  ReplyHead(mg_connection* conn, int status) : conn_(conn) {
    text_ = "HTTP/1.1 " + std::to_string(status) + " " + mg_get_response_code_text(conn, status) + "\r\n";
    for (const auto& [name, value] : kEveryReplyHeaders) Add(name, value);
  }
  ReplyHead& Add(std::string_view name, std::string_view value) {
    text_.append(name).append(": ").append(value).append("\r\n");
    return *this;
  }
  ReplyHead& Type(std::string_view type) { return type.empty() ? *this : Add("Content-Type", type); }
  ReplyHead& Length(uint64_t length) { return Add("Content-Length", std::to_string(length)); }
  // The connection ends after this reply.
  ReplyHead& Closing() {
    mg_disable_keep_alive(conn_);
    closing_ = true;
    return *this;
  }
  // The head and `body` in one write (a large body after it, not copied);
  // false when the page has gone.
  bool Send(std::string_view body = {}) {
    Add("Date", HttpDate());
    Add("Connection", !closing_ && ClientKeepsAlive(conn_) ? "keep-alive" : "close");
    text_ += "\r\n";
    const bool together = body.size() <= kFileChunkBytes;
    if (together) text_ += body;
    if (mg_write(conn_, text_.data(), text_.size()) <= 0) return false;
    return together || mg_write(conn_, body.data(), body.size()) > 0;
  }

 private:
  mg_connection* conn_;
  std::string text_;
  bool closing_ = false;
};

}  // namespace

struct LoopbackServer::Impl {
  ServerSetup Setup;
  mg_context* Context = nullptr;
  uint16_t Port = 0;
  HandOffTokens HandOffs;

  // Bodies being read and when each must be whole; the watchdog cuts the
  // connection of one that is late (civetweb would wait as long as a byte
  // comes now and then).
  std::mutex BodiesMutex;
  std::condition_variable BodiesChanged;
  std::map<mg_connection*, std::chrono::steady_clock::time_point> Bodies;
  // When the watchdog looks next (max: when told of a change). A deadline
  // after it needs no wake-up, which keeps a busy server's bodies from
  // waking the watchdog once each.
  std::chrono::steady_clock::time_point WatchdogLooks = std::chrono::steady_clock::time_point::max();
  bool WatchdogStopping = false;
  std::thread Watchdog;

  std::mutex EventsMutex;
  std::condition_variable EventsChanged;
  std::list<EventQueue*> Streams;
  bool Stopping = false;

  // --- replies ---------------------------------------------------------------

  // Every reply says how long it is (so keep-alive works).
  static int Send(mg_connection* conn, int status, std::string_view type, std::string_view body, bool head = false,
                  bool closing = false) {
    ReplyHead reply(conn, status);
    reply.Type(type).Length(body.size());
    if (closing) reply.Closing();
    reply.Send(head ? std::string_view() : body);
    return status;
  }

  static int Status(mg_connection* conn, int status, bool closing = false) {
    return Send(conn, status, "text/plain; charset=utf-8", std::string(mg_get_response_code_text(conn, status)) + "\n",
                false, closing);
  }

  // A refusal over a bound: the rest of the request is not read, so the
  // connection is not kept.
  int StatusAndClose(mg_connection* conn, int status) {
    Status(conn, status, true);
    DrainBriefly(conn);
    return status;
  }

  // What is left of a refused request's body, read and dropped for a moment:
  // a connection closed with bytes unread is reset, and a reply still on its
  // way goes with it, so the page would see a break instead of the answer.
  // A sender that trickles is cut off at the drain's deadline.
  void DrainBriefly(mg_connection* conn) {
    const BodyDeadline deadline(*this, conn, kDrainMs);
    std::vector<char> scratch(kFileChunkBytes);
    for (uint64_t total = 0; total < kDrainBytes && !deadline.Passed();) {
      const int n = mg_read(conn, scratch.data(), scratch.size());
      if (n <= 0) return;
      total += static_cast<uint64_t>(n);
    }
  }

  // --- request bodies --------------------------------------------------------

  // The whole body, at most kMaxBodyBytes, in at most kBodyDeadlineMs; 0
  // when read, else the status.
  int ReadBody(mg_connection* conn, std::string& body) {
    const mg_request_info* ri = mg_get_request_info(conn);
    if (ri->content_length > static_cast<long long>(kMaxBodyBytes)) return 413;
    const BodyDeadline deadline(*this, conn, kBodyDeadlineMs);
    char buffer[16 * 1024];
    for (;;) {
      const int n = mg_read(conn, buffer, sizeof buffer);
      if (deadline.Passed()) return 408;
      if (n < 0) return 400;
      if (n == 0) break;
      if (body.size() + static_cast<size_t>(n) > kMaxBodyBytes) return 413;
      body.append(buffer, static_cast<size_t>(n));
    }
    if (ri->content_length >= 0 && body.size() != static_cast<size_t>(ri->content_length)) return 400;
    return 0;
  }

  // A body's deadline while it is read: registered with the watchdog, which
  // cuts the connection if it is not whole in time.
  class BodyDeadline {
   public:
    BodyDeadline(Impl& impl, mg_connection* conn, int ms) : impl_(impl), conn_(conn) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      bool wake = false;
      {
        std::lock_guard lock(impl_.BodiesMutex);
        impl_.Bodies[conn_] = deadline;
        wake = deadline < impl_.WatchdogLooks;
      }
      if (wake) impl_.BodiesChanged.notify_all();
    }
    ~BodyDeadline() {
      std::lock_guard lock(impl_.BodiesMutex);
      impl_.Bodies.erase(conn_);
    }
    BodyDeadline(const BodyDeadline&) = delete;
    BodyDeadline& operator=(const BodyDeadline&) = delete;
    // Cut off by the watchdog, or late by the clock.
    bool Passed() const {
      std::lock_guard lock(impl_.BodiesMutex);
      const auto it = impl_.Bodies.find(conn_);
      return it == impl_.Bodies.end() || std::chrono::steady_clock::now() >= it->second;
    }

   private:
    Impl& impl_;
    mg_connection* conn_;
  };

  // Cuts the connections whose bodies are late. A connection is cut only
  // while its body is being read (under the lock its reader removes it
  // with), so a socket that has gone on to another connection is never hit.
  void WatchBodies() {
    std::unique_lock lock(BodiesMutex);
    while (!WatchdogStopping) {
      auto next = std::chrono::steady_clock::time_point::max();
      const auto now = std::chrono::steady_clock::now();
      for (auto it = Bodies.begin(); it != Bodies.end();) {
        if (it->second <= now) {
          qrvl_mg_cut_connection(it->first);
          it = Bodies.erase(it);
        } else {
          next = std::min(next, it->second);
          ++it;
        }
      }
      WatchdogLooks = next;
      if (next == std::chrono::steady_clock::time_point::max()) {
        BodiesChanged.wait(lock);
      } else {
        BodiesChanged.wait_until(lock, next);
      }
    }
  }

  // --- files and media ---------------------------------------------------------

  // Sends a regular file, whole or one range, in fixed chunks.
  static int SendFile(mg_connection* conn, const std::string& path, std::string_view type, bool head) {
    std::error_code ec;
    const std::filesystem::path fsPath(path);
    if (!std::filesystem::is_regular_file(fsPath, ec)) return Status(conn, 404);
    const uint64_t size = std::filesystem::file_size(fsPath, ec);
    if (ec) return Status(conn, 404);
    const mg_request_info* ri = mg_get_request_info(conn);
    const Header rangeHeader = FindHeader(ri, "Range");
    const ByteRange range = ParseByteRange(ValueOf(rangeHeader), rangeHeader.Count > 0, size);
    if (range.Kind == RangeKind::Unsatisfiable) {
      ReplyHead(conn, 416)
          .Type("text/plain; charset=utf-8")
          .Length(0)
          .Add("Content-Range", "bytes */" + std::to_string(size))
          .Send();
      return 416;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Status(conn, 404);
    const bool partial = range.Kind == RangeKind::Partial;
    const uint64_t first = partial ? range.First : 0;
    const uint64_t length = partial ? range.Length() : size;
    const int status = partial ? 206 : 200;
    ReplyHead reply(conn, status);
    reply.Type(type).Length(length).Add("Accept-Ranges", "bytes");
    if (partial) {
      reply.Add("Content-Range",
                "bytes " + std::to_string(range.First) + "-" + std::to_string(range.Last) + "/" + std::to_string(size));
    }
    reply.Send();
    if (!head) CopyFileBytes(conn, file, first, length);
    std::fclose(file);
    return status;
  }

  static void CopyFileBytes(mg_connection* conn, std::FILE* file, uint64_t first, uint64_t length) {
#ifdef _WIN32
    if (_fseeki64(file, static_cast<long long>(first), SEEK_SET) != 0) return;
#else
    if (fseeko(file, static_cast<off_t>(first), SEEK_SET) != 0) return;
#endif
    std::vector<char> chunk(kFileChunkBytes);
    while (length > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(length, chunk.size()));
      const size_t got = std::fread(chunk.data(), 1, want, file);
      if (got == 0) break;
      if (mg_write(conn, chunk.data(), got) <= 0) break;  // the page went away
      length -= got;
    }
    // A file that shrank meanwhile leaves the reply short: end the connection
    // so the page sees it broken, not complete.
    if (length > 0) mg_disable_keep_alive(conn);
  }

  int ServeCourseFile(mg_connection* conn, std::string_view rawPath, bool head) {
    const ContentPath path = ParseContentPath(rawPath);
    switch (path.Verdict) {
      case PathVerdict::Malformed: return Status(conn, 400);
      case PathVerdict::Refused: return Status(conn, 403);
      case PathVerdict::NotFound: return Status(conn, 404);
      case PathVerdict::File: break;
    }
    std::string full = Setup.ContentRoot;
    if (!full.empty() && full.back() != Setup.Separator) full.push_back(Setup.Separator);
    full += JoinSegments(path.Segments, Setup.Separator);
    // Another name of the same file (a short name) is not the address of a
    // course file, even though the file system would open it.
    if (Setup.IsOwnName && !Setup.IsOwnName(full)) return Status(conn, 404);
    return SendFile(conn, full, ContentTypeOf(path.Segments.back()), head);
  }

  int ServeMedia(mg_connection* conn, std::string_view rawPath, bool head) {
    std::string name;
    if (!text::PercentDecode(rawPath.substr(kMediaPrefix.size()), name)) return Status(conn, 400);
    std::string file;
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return Status(conn, 404);
    const BackendStatus found = Setup.Backend->MediaFile(name, file);
    if (found != BackendStatus::Done) return StatusOf(conn, found);
    return SendFile(conn, file, ContentTypeOf(name), head);
  }

  static int StatusOf(mg_connection* conn, BackendStatus status) {
    switch (status) {
      case BackendStatus::Done: return Status(conn, 200);
      case BackendStatus::NotFound: return Status(conn, 404);
      case BackendStatus::Failed: return Status(conn, 500);
      case BackendStatus::Unavailable: return Status(conn, 503);
    }
    return Status(conn, 500);
  }

  static int SendServiceReply(mg_connection* conn, const BackendReply& reply) {
    if (reply.Status != BackendStatus::Done) return StatusOf(conn, reply.Status);
    if (!reply.Reply || reply.Reply->empty()) {
      ReplyHead(conn, 204).Send();
      return 204;
    }
    return Send(conn, 200, "text/plain; charset=windows-1252", *reply.Reply);
  }

  // --- the lexicon service ------------------------------------------------------

  int ServeRequest(mg_connection* conn) {
    std::string body;
    if (const int status = ReadBody(conn, body); status != 0) return StatusAndClose(conn, status);
    return SendServiceReply(conn, Setup.Backend->Request(body));
  }

  int ServeStore(mg_connection* conn, std::string_view query) {
    std::string base;
    if (!QueryValue(query, "base", base) || !lexicon::IsStorableBase(base)) return StatusAndClose(conn, 400);
    std::string body;
    if (const int status = ReadBody(conn, body); status != 0) return StatusAndClose(conn, status);
    return SendServiceReply(conn, Setup.Backend->Store(base, body));
  }

  int ServeContinue(mg_connection* conn) {
    std::string body;
    if (const int status = ReadBody(conn, body); status != 0) return StatusAndClose(conn, status);
    return SendServiceReply(conn, Setup.Backend->Continue(body));
  }

  int ServeReport(mg_connection* conn) {
    std::vector<lexicon::ReportEntryInfo> entries;
    const BackendStatus status = Setup.Backend->ReportEntries(entries);
    if (status != BackendStatus::Done) return StatusOf(conn, status);
    return Send(conn, 200, "text/plain; charset=windows-1252", ReportListText(entries));
  }

  int ServeReportEntry(mg_connection* conn, std::string_view query) {
    std::string name;
    if (!QueryValue(query, "name", name)) return Status(conn, 400);
    if (name.empty()) return Status(conn, 404);
    std::string bytes;
    const BackendStatus status = Setup.Backend->ReportEntry(name, bytes);
    if (status != BackendStatus::Done) return StatusOf(conn, status);
    return Send(conn, 200, "application/octet-stream", bytes);
  }

  // --- the event stream -----------------------------------------------------------

  int ServeEvents(mg_connection* conn) {
    EventQueue queue;
    {
      std::lock_guard lock(EventsMutex);
      if (Stopping) return 200;
      Streams.push_back(&queue);
    }
    Setup.Backend->StreamOpened();
    // Registered before ": open" goes out, so that no end the page hears of
    // after it is missed. The stream ends with the connection: no length.
    bool open = ReplyHead(conn, 200).Type("text/event-stream").Closing().Send(": open\n\n");
    while (open) {
      std::deque<std::string> out;
      {
        std::unique_lock lock(EventsMutex);
        EventsChanged.wait_for(lock, std::chrono::seconds(kEventCommentSeconds),
                               [&] { return Stopping || !queue.Pending.empty(); });
        if (Stopping) break;
        out.swap(queue.Pending);
      }
      if (out.empty()) out.push_back(": alive\n\n");
      for (const std::string& e : out) {
        if (mg_write(conn, e.data(), e.size()) <= 0) {
          open = false;
          break;
        }
      }
    }
    {
      std::lock_guard lock(EventsMutex);
      Streams.remove(&queue);
    }
    Setup.Backend->StreamClosed();
    return 200;
  }

  void Publish(const std::string& event) {
    std::lock_guard lock(EventsMutex);
    for (EventQueue* q : Streams) {
      if (q->Pending.size() >= EventQueue::kMaxPending) q->Pending.pop_front();
      q->Pending.push_back(event);
    }
    EventsChanged.notify_all();
  }

  // --- sign-in and the gate -----------------------------------------------------------

  int ServeSignIn(mg_connection* conn, std::string_view query) {
    std::string token;
    std::string next;
    if (!QueryValue(query, "next", next) || !IsSafeNextPath(next)) return Status(conn, 400);
    if (!QueryValue(query, "token", token) || !HandOffs.Redeem(token)) {
      return Send(conn, 403, "text/plain; charset=utf-8",
                  "This address has been used or is not from this run. Open the course again from its menu.\n");
    }
    Setup.Backend->HandOffUsed(token);
    return Send(conn, 200, "text/html; charset=utf-8", SignInPageHtml(next, Setup.SessionSecret));
  }

  int Handle(mg_connection* conn) {
    const mg_request_info* ri = mg_get_request_info(conn);
    const std::string_view method = ri->request_method ? ri->request_method : "";
    const std::string_view path = ri->local_uri_raw ? ri->local_uri_raw : "";
    const std::string_view query = ri->query_string ? ri->query_string : "";
    const Route route = RouteRequest(method, path);

    if (IsMalformedHead(ri)) return StatusAndClose(conn, 400);
    const Header host = FindHeader(ri, "Host");
    const Header origin = FindHeader(ri, "Origin");
    const Header fetchSite = FindHeader(ri, "Sec-Fetch-Site");
    const Header proof = FindHeader(ri, std::string(kSessionHeader).c_str());
    GateInput gate;
    gate.Host = host.Count == 1 ? ValueOf(host) : std::string_view();
    gate.SessionProof = ValueOf(proof);
    gate.SessionProofCount = proof.Count;
    gate.Origin = ValueOf(origin);
    gate.HasOrigin = origin.Count > 0;
    gate.SecFetchSite = ValueOf(fetchSite);
    gate.HasSecFetchSite = fetchSite.Count > 0;
    gate.ChangesSomething = IsChangingMethod(method);
    gate.Kind = AccessOf(route, path);
    if (CheckGate(gate, Port, Setup.SessionSecret) != GateVerdict::Pass) return StatusAndClose(conn, 403);
    if (origin.Count > 1 || fetchSite.Count > 1) return StatusAndClose(conn, 403);
    // Every request but the sign-in is the page's sign of life. The requests,
    // stores and continues are noted by the service as it serves them, the
    // event stream as it opens and closes; the rest are noted here.
    if (route == Route::File || route == Route::Media || route == Route::Report || route == Route::ReportEntry) {
      Setup.Backend->NoteActivity();
    }

    const bool head = method == "HEAD";
    switch (route) {
      case Route::SignIn: return ServeSignIn(conn, query);
      case Route::Request: return ServeRequest(conn);
      case Route::Store: return ServeStore(conn, query);
      case Route::Continue: return ServeContinue(conn);
      case Route::Report: return ServeReport(conn);
      case Route::ReportEntry: return ServeReportEntry(conn, query);
      case Route::Events: return ServeEvents(conn);
      case Route::Media: return ServeMedia(conn, path, head);
      case Route::File: return ServeCourseFile(conn, path, head);
      case Route::NotFound: return Status(conn, 404);
      case Route::BadMethod: return StatusAndClose(conn, 405);
    }
    return Status(conn, 500);
  }
};

namespace {

LoopbackServer::Impl* ImplOf(const mg_connection* conn) {
  return static_cast<LoopbackServer::Impl*>(mg_get_user_data(mg_get_context(conn)));
}

// Every request is ours from its first byte: civetweb parses, we decide.
int BeginRequest(mg_connection* conn) {
  try {
    return ImplOf(conn)->Handle(conn);
  } catch (...) {
    // Nothing escapes into the C library's thread; the page sees a failure.
    mg_disable_keep_alive(conn);
    return 500;
  }
}

// civetweb's own log lines are not wanted on the user's screen.
int LogMessage(const mg_connection*, const char*) { return 1; }

}  // namespace

LoopbackServer::LoopbackServer(ServerSetup setup) : impl_(std::make_unique<Impl>()) { impl_->Setup = std::move(setup); }

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
  if (impl_->Context) return true;
  if (!impl_->Setup.Backend || !IsWellFormedToken(impl_->Setup.SessionSecret)) return false;
  mg_init_library(0);
  const std::string threads = std::to_string(kWorkerThreads);
  const std::string queue = std::to_string(kQueuedConnections);
  const std::string head = std::to_string(kMaxHeadBytes);
  const std::string requestTimeout = std::to_string(kRequestTimeoutMs);
  const std::string keepAliveTimeout = std::to_string(kKeepAliveTimeoutMs);
  const char* options[] = {
      "listening_ports",
      "127.0.0.1:0",
      "num_threads",
      threads.c_str(),
      "connection_queue",
      queue.c_str(),
      "max_request_size",
      head.c_str(),
      "request_timeout_ms",
      requestTimeout.c_str(),
      "keep_alive_timeout_ms",
      keepAliveTimeout.c_str(),
      "enable_keep_alive",
      "yes",
      // A reply goes out in two writes (head, body): without this, Nagle's
      // rule holds the body back until the client's delayed acknowledgement.
      "tcp_nodelay",
      "1",
      "decode_url",
      "no",
      "access_control_allow_origin",
      "",
      "access_control_allow_methods",
      "",
      "access_control_allow_headers",
      "",
      nullptr,
  };
  mg_callbacks callbacks{};
  callbacks.begin_request = &BeginRequest;
  callbacks.log_message = &LogMessage;
  {
    std::lock_guard lock(impl_->EventsMutex);
    impl_->Stopping = false;
  }
  {
    std::lock_guard lock(impl_->BodiesMutex);
    impl_->WatchdogStopping = false;
  }
  impl_->Watchdog = std::thread([impl = impl_.get()] { impl->WatchBodies(); });
  impl_->Context = mg_start(&callbacks, impl_.get(), options);
  if (!impl_->Context) {
    Stop();  // the watchdog
    mg_exit_library();
    return false;
  }
  mg_server_port ports[1]{};
  if (mg_get_server_ports(impl_->Context, 1, ports) < 1 || ports[0].port <= 0) {
    Stop();
    return false;
  }
  impl_->Port = static_cast<uint16_t>(ports[0].port);
  return true;
}

void LoopbackServer::Stop() {
  if (impl_->Context) {
    {
      std::lock_guard lock(impl_->EventsMutex);
      impl_->Stopping = true;
    }
    impl_->EventsChanged.notify_all();
    mg_stop(impl_->Context);
    impl_->Context = nullptr;
    impl_->Port = 0;
    mg_exit_library();
  }
  if (impl_->Watchdog.joinable()) {
    {
      std::lock_guard lock(impl_->BodiesMutex);
      impl_->WatchdogStopping = true;
    }
    impl_->BodiesChanged.notify_all();
    impl_->Watchdog.join();
  }
}

uint16_t LoopbackServer::Port() const { return impl_->Port; }

std::optional<std::string> LoopbackServer::AddHandOff(std::string token) {
  return impl_->HandOffs.Add(std::move(token));
}

void LoopbackServer::PlaybackEnded(const std::string& mediaAddress) {
  impl_->Publish("event: eof\ndata: " + mediaAddress + "\n\n");
}

}  // namespace qrvl::web

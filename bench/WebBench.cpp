// The loopback server of a running Start.exe against its classic transport,
// measured side by side in one run. web_player_world.exe (see
// starter/tests/WebPlayerHttpWorld.cpp) starts the starter on a course with a web
// player and writes the address it opened; scripts/bench.sh web runs both.
//
//   web_bench READY-FILE [lookup|load [N]|media]   (default: all three, N = 10000)
//
// 1. "T" over HTTP with keep-alive against a bare HTTP round trip of the same
//    server that does not reach the service (goal: at most 1.1 times), and
//    against the same lookup over WM_COPYDATA (medians of alternating rounds).
// 2. 4 HTTP clients at once, 10,000 mixed requests each (each media played
//    with DO_DELETE after it is fetched, as the page does), every reply checked:
//    lost requests (goal 0), p50, p99 and maximum per kind; before them, one
//    client alone (2,000 requests of the same mix): goal p99 under load at
//    most 4 times the same kind's p50 alone.
// 3. A 100 MB file served whole and by ranges (the server's one file path,
//    which media addresses take too): the starter's memory growth (goal at
//    most 8 MB) and the time per MB of ranges of 1, 10 and 50 MB, at the start
//    and at the end of the file.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "PlayerClient.h"

using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.999999);
  return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

struct Reply {
  int Status = 0;
  std::string Body;
};

// One kept-alive connection as a page's fetches use it.
class HttpConnection {
 public:
  HttpConnection(uint16_t port, std::string secret) : port_(port), secret_(std::move(secret)) {}
  ~HttpConnection() { Close(); }

  Reply Exchange(const std::string& method, const std::string& target, const std::string& body = "",
                 const std::string& extra = "", size_t* received = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (sock_ == INVALID_SOCKET && !Connect()) return {};
      std::string head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                         "\r\nX-Quorvel-Session: " + secret_ + "\r\n" + extra;
      if (method == "POST") {
        head += "Origin: http://127.0.0.1:" + std::to_string(port_) +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
      }
      head += "\r\n" + body;
      Reply r;
      if (SendAll(head) && ReadReply(r, received)) return r;
      Close();  // an idle connection the server closed: once more on a new one
    }
    return {};
  }

 private:
  bool Connect() {
    sock_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock_ == INVALID_SOCKET) return false;
    BOOL noDelay = TRUE;
    ::setsockopt(sock_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      Close();
      return false;
    }
    buffer_.clear();
    return true;
  }
  void Close() {
    if (sock_ != INVALID_SOCKET) ::closesocket(sock_);
    sock_ = INVALID_SOCKET;
  }
  bool SendAll(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      const int n = ::send(sock_, data.data() + sent, static_cast<int>(data.size() - sent), 0);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  bool Fill() {
    char chunk[65536];
    const int n = ::recv(sock_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  // The body is kept only up to 1 MB; `received` counts all of it.
  bool ReadReply(Reply& r, size_t* received) {
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    const std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    if (head.size() < 12) return false;
    r.Status = std::atoi(head.c_str() + 9);
    size_t length = 0;
    const size_t cl = head.find("Content-Length: ");
    if (cl != std::string::npos) length = std::strtoull(head.c_str() + cl + 16, nullptr, 10);
    size_t got = 0;
    while (got < length) {
      if (buffer_.empty() && !Fill()) return false;
      const size_t take = std::min(buffer_.size(), length - got);
      if (r.Body.size() < (1u << 20)) r.Body.append(buffer_, 0, std::min(take, (1u << 20) - r.Body.size()));
      buffer_.erase(0, take);
      got += take;
    }
    if (received) *received = got;
    return true;
  }

  uint16_t port_;
  std::string secret_;
  SOCKET sock_ = INVALID_SOCKET;
  std::string buffer_;
};

struct Address {
  uint16_t Port = 0;
  std::string Token;   // the redirect file's one-time token
  std::string Secret;  // the session secret its sign-in gives the page
  std::string Course;
};

bool ReadReady(const char* file, Address& a) {
  std::ifstream in(file);
  std::string url, redirect, browser, course;
  std::getline(in, url);
  std::getline(in, redirect);
  std::getline(in, browser);
  std::getline(in, course);
  std::smatch m;
  if (!std::regex_search(url, m, std::regex(":([0-9]+)/auth\\?token=([0-9a-f]{32})"))) return false;
  a.Port = static_cast<uint16_t>(std::stoi(m[1]));
  a.Token = m[2];
  a.Course = course;
  return !a.Course.empty();
}

// Signs in as the browser does and keeps the secret the page would keep.
bool SignIn(Address& a) {
  HttpConnection http(a.Port, "");
  const Reply page = http.Exchange("GET", "/auth?token=" + a.Token + "&next=%2FWeb%2Fpractice.html");
  std::smatch m;
  if (page.Status != 200 || !std::regex_search(page.Body, m, std::regex("\"qrvl-session\", \"([0-9a-f]{32})\""))) {
    return false;
  }
  a.Secret = m[1];
  return true;
}

// --- 1. "T" over HTTP against WM_COPYDATA -------------------------------------

bool CompareLookup(const Address& a) {
  HWND lexicon = qrvl::simulator::WaitForLexiconWindow();
  if (!lexicon) {
    std::printf("lookup: no lexicon window\n");
    return false;
  }
  qrvl::simulator::PlayerClient player;
  HttpConnection http(a.Port, a.Secret);
  const std::string request = "0\tT\t \thuis";
  const std::optional<std::string> classicReply = player.Ask(lexicon, request);
  const Reply webReply = http.Exchange("POST", "/api/request", request);
  if (!classicReply || webReply.Status != 200 || webReply.Body != *classicReply) {
    std::printf("lookup: the replies differ\n");
    return false;
  }
  // Three kinds of round in turn: the classic lookup, the HTTP lookup, and
  // the same HTTP round trip without the service (an unknown /api/ address is
  // answered on the server's thread).
  std::vector<double> classic, web, bare;
  constexpr int kRounds = 20, kPerRound = 100;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kPerRound; ++i) {
      const auto t0 = Clock::now();
      if (!player.Ask(lexicon, request)) {
        std::printf("lookup: classic request %d of round %d got no reply\n", i, round);
        return false;
      }
      classic.push_back(Ms(Clock::now() - t0));
    }
    for (int i = 0; i < kPerRound; ++i) {
      const auto t0 = Clock::now();
      const int status = http.Exchange("POST", "/api/request", request).Status;
      if (status != 200) {
        std::printf("lookup: HTTP request %d of round %d: status %d\n", i, round, status);
        return false;
      }
      web.push_back(Ms(Clock::now() - t0));
    }
    for (int i = 0; i < kPerRound; ++i) {
      const auto t0 = Clock::now();
      if (http.Exchange("GET", "/api/none").Status != 404) return false;
      bare.push_back(Ms(Clock::now() - t0));
    }
  }
  const double c = Percentile(classic, 50), w = Percentile(web, 50), b = Percentile(bare, 50);
  std::printf(
      "lookup: %d each, alternating rounds: bare HTTP round trip median %.3f ms, \"T\" over HTTP keep-alive"
      " median %.3f ms, over WM_COPYDATA median %.3f ms\n",
      kRounds * kPerRound, b, w, c);
  std::printf("lookup: \"T\" over HTTP / bare round trip: %.2f (goal <= 1.10: %s); HTTP / WM_COPYDATA: %.2f\n", w / b,
              w / b <= 1.10 ? "met" : "NOT met", w / c);
  return true;
}

// --- 2. four clients at once ------------------------------------------------------

struct KindTimes {
  std::mutex Mutex;
  std::map<std::string, std::vector<double>> Times;
  std::atomic<int> Lost{0};
  std::vector<std::string> LostWhat;
};

void Client(const Address& a, int id, int count, const std::string& expectedT, KindTimes& out) {
  HttpConnection http(a.Port, a.Secret);
  std::map<std::string, std::vector<double>> times;
  int lost = 0;
  std::string lostWhat;
  const auto record = [&](const std::string& kind, Clock::time_point t0, bool ok, int i) {
    times[kind].push_back(Ms(Clock::now() - t0));
    if (ok) return;
    ++lost;
    if (lostWhat.empty()) lostWhat = kind + " #" + std::to_string(i);
  };
  const auto ask = [&](const std::string& text) { return http.Exchange("POST", "/api/request", text); };
  for (int i = 0; i < count; ++i) {
    const std::string word = "w" + std::to_string(id) + "_" + std::to_string(i % 50);
    const auto t0 = Clock::now();
    switch (i % 10) {
      case 5: record("R", t0, ask("0\tR\t" + word + "\tx").Body == "OK", i); break;
      case 6: record("-", t0, ask("0\t-\t" + word + "\tx").Body == "OK", i); break;
      case 7: {
        const int s = ask("0\tL\tx\tx").Status;
        record("L", t0, s == 200 || s == 204, i);
        break;
      }
      case 8: {
        const Reply m = ask("0\tM\t \tzee");
        const bool ok = m.Status == 200 && m.Body.rfind("/media/", 0) == 0 &&
                        http.Exchange("GET", m.Body, "", "Range: bytes=0-1023\r\n").Status == 206;
        record("M+GET", t0, ok, i);
        if (!ok) break;
        // Played as the page plays it: the starter deletes the file when its
        // playback ends (this START ends the one before), so the temporary
        // folder holds a few files, not one per request.
        const auto started = Clock::now();
        record("3", started, ask("0\t3\tSTART\t" + m.Body + "\tDO_DELETE").Body == "OK", i);
        break;
      }
      case 9: record("report", t0, http.Exchange("GET", "/api/report").Status == 200, i); break;
      default: record("T", t0, ask("0\tT\t \thuis").Body == expectedT, i); break;
    }
  }
  std::lock_guard lock(out.Mutex);
  for (auto& [k, v] : times) out.Times[k].insert(out.Times[k].end(), v.begin(), v.end());
  out.Lost += lost;
  if (!lostWhat.empty()) out.LostWhat.push_back("client " + std::to_string(id) + ": " + lostWhat);
}

bool Load(const Address& a, int kEach) {
  HttpConnection http(a.Port, a.Secret);
  if (http.Exchange("POST", "/api/request", "0\tI\tbench\tload\t1").Body != "OK") {
    std::printf("load: the report did not open\n");
    return false;
  }
  const std::string expectedT = http.Exchange("POST", "/api/request", "0\tT\t \thuis").Body;
  // One client alone first, the same mix: each kind's p50 without contention.
  KindTimes alone;
  Client(a, 9, 2000, expectedT, alone);
  if (alone.Lost != 0) {
    std::printf("load: the client alone lost %d requests\n", alone.Lost.load());
    return false;
  }
  constexpr int kClients = 4;
  KindTimes out;
  const auto t0 = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back(Client, std::cref(a), c, kEach, std::cref(expectedT), std::ref(out));
  for (std::thread& t : threads) t.join();
  const double total = Ms(Clock::now() - t0);
  std::printf("load: %d clients x %d mixed requests in %.1f s (%.0f requests/s); lost %d (goal 0: %s)\n", kClients,
              kEach, total / 1000, kClients * kEach / (total / 1000), out.Lost.load(),
              out.Lost == 0 ? "met" : "NOT met");
  for (const std::string& w : out.LostWhat) std::printf("  first lost: %s\n", w.c_str());
  bool allMet = true;
  for (const auto& [kind, v] : out.Times) {
    const double p99 = Percentile(v, 99), aloneP50 = Percentile(alone.Times[kind], 50);
    const bool met = p99 <= 4 * aloneP50;
    allMet = allMet && met;
    std::printf(
        "  kind %-7s %6zu requests  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms;  alone p50 %6.2f ms,"
        " p99 / alone p50 %5.2f (goal <= 4: %s)\n",
        kind.c_str(), v.size(), Percentile(v, 50), p99, *std::max_element(v.begin(), v.end()), aloneP50, p99 / aloneP50,
        met ? "met" : "NOT met");
  }
  std::printf("load: p99 under load <= 4 x p50 alone for every kind: %s\n", allMet ? "met" : "NOT met");
  return true;
}

// --- 3. a 100 MB file --------------------------------------------------------------

struct Memory {
  SIZE_T WorkingSet = 0;
  SIZE_T Private = 0;
};

Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c)) return {};
  return {c.WorkingSetSize, c.PrivateUsage};
}

bool BigFile(const Address& a) {
  constexpr uint64_t kSize = 100ull * 1024 * 1024;
  const std::string file = a.Course + "\\Web\\big.wav";
  {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (uint64_t mb = 0; mb < kSize >> 20; ++mb) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((mb * 131 + i) & 0xFF);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    if (!out) return false;
  }
  DWORD pid = 0;
  ::GetWindowThreadProcessId(qrvl::simulator::FindLexiconWindow(), &pid);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) {
    std::printf("media: cannot open the starter's process\n");
    return false;
  }
  HttpConnection http(a.Port, a.Secret);
  (void)http.Exchange("GET", "/Web/practice.html");  // a connection in use, as a page has
  const Memory before = MemoryOf(process);
  std::atomic<bool> done{false};
  Memory peak = before;
  std::thread sampler([&] {
    while (!done) {
      const Memory m = MemoryOf(process);
      peak.WorkingSet = std::max(peak.WorkingSet, m.WorkingSet);
      peak.Private = std::max(peak.Private, m.Private);
      ::Sleep(5);
    }
  });
  size_t received = 0;
  const auto t0 = Clock::now();
  const Reply whole = http.Exchange("GET", "/Web/big.wav", "", "", &received);
  const double wholeMs = Ms(Clock::now() - t0);
  struct Range {
    const char* Where;
    uint64_t First, Length;
  };
  const Range ranges[] = {{"start", 0, 1 << 20},     {"end", kSize - (1 << 20), 1 << 20},
                          {"start", 0, 10 << 20},    {"end", kSize - (10 << 20), 10 << 20},
                          {"start", 0, 50ull << 20}, {"end", kSize - (50ull << 20), 50ull << 20}};
  std::vector<std::string> lines;
  bool ok = whole.Status == 200 && received == kSize;
  for (const Range& r : ranges) {
    std::vector<double> t;
    for (int k = 0; k < 3; ++k) {
      size_t got = 0;
      const auto s = Clock::now();
      const Reply part = http.Exchange(
          "GET", "/Web/big.wav", "",
          "Range: bytes=" + std::to_string(r.First) + "-" + std::to_string(r.First + r.Length - 1) + "\r\n", &got);
      t.push_back(Ms(Clock::now() - s));
      ok = ok && part.Status == 206 && got == r.Length &&
           part.Body[0] == static_cast<char>(((r.First >> 20) * 131 + (r.First & 0xFFFFF)) & 0xFF);
    }
    const double median = Percentile(t, 50);
    char line[200];
    std::snprintf(line, sizeof line, "  range of %3llu MB at the %-5s: %8.1f ms, %.2f ms per MB",
                  static_cast<unsigned long long>(r.Length >> 20), r.Where, median,
                  median / static_cast<double>(r.Length >> 20));
    lines.push_back(line);
  }
  done = true;
  sampler.join();
  const double growthWs = (static_cast<double>(peak.WorkingSet) - static_cast<double>(before.WorkingSet)) / (1 << 20);
  const double growthPrivate = (static_cast<double>(peak.Private) - static_cast<double>(before.Private)) / (1 << 20);
  std::printf("media: 100 MB served whole in %.1f ms (%.2f ms per MB), replies %s\n", wholeMs, wholeMs / 100,
              ok ? "complete and right" : "WRONG");
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
  std::printf("media: the starter's memory before: working set %.1f MB, private bytes %.1f MB\n",
              static_cast<double>(before.WorkingSet) / (1 << 20), static_cast<double>(before.Private) / (1 << 20));
  if (before.WorkingSet == 0) {
    std::printf("media: the starter's memory could not be read: growth not measured\n");
  } else {
    // Wine reports no private bytes for another process (0): the working set is the measure then.
    const double growth = before.Private == 0 ? growthWs : std::max(growthWs, growthPrivate);
    std::printf(
        "media: the starter's growth while serving (peak - before): working set %+.1f MB, private bytes"
        " %s (goal <= 8 MB: %s)\n",
        growthWs, before.Private == 0 ? "not reported" : (std::to_string(growthPrivate) + " MB").c_str(),
        growth <= 8 ? "met" : "NOT met");
  }
  ::CloseHandle(process);
  ::DeleteFileA(file.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // each figure as soon as it is measured
  if (argc < 2) {
    std::fprintf(stderr, "usage: web_bench READY-FILE [lookup|load [N]|media]\n");
    return 2;
  }
  const std::string part = argc > 2 ? argv[2] : "all";
  const int perClient = part == "load" && argc > 3 ? std::atoi(argv[3]) : 10000;
  Address a;
  if (!ReadReady(argv[1], a)) {
    std::fprintf(stderr, "web_bench: no address in %s\n", argv[1]);
    return 2;
  }
  WSADATA wsa;
  ::WSAStartup(MAKEWORD(2, 2), &wsa);
  if (!SignIn(a)) {
    std::fprintf(stderr, "web_bench: the sign-in with the redirect file's token failed\n");
    ::WSACleanup();
    return 2;
  }
  bool ok = true;
  if (part == "all" || part == "lookup") ok = CompareLookup(a) && ok;
  if (part == "all" || part == "load") ok = Load(a, perClient) && ok;
  if (part == "all" || part == "media") ok = BigFile(a) && ok;
  ::WSACleanup();
  return ok ? 0 : 1;
}

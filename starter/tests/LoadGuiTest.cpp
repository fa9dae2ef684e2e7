// Load: four player simulators at once against one Start.exe, each sending a
// long mix of lookups, media with playback, rehearsal edits and stores, and
// checking every reply. No reply may be lost, wrong or sent to the wrong
// window, and no media file may be left behind. QRVL_LOAD_REQUESTS sets the
// requests per simulator (a quick run by default; scripts/load.sh runs the
// full one), QRVL_LOAD_SIMULATORS the number of simulators (default four; one
// shows a player's replies without the others' requests queued before them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "PlayerClient.h"
#include "StarterWorld.h"
#include "lexicon/RequestTiming.h"

using namespace qrvl::test;
using namespace qrvl::simulator;
using qrvl::lexicon::LatencyFigures;
using qrvl::lexicon::RequestTiming;

namespace {

// Used when QRVL_LOAD_SIMULATORS is not set; a value that is set is held to 1 through 16 below.
constexpr int kDefaultSimulators = 4;
constexpr int kRequestsPerRound = 10;

// The doubled backslashes leave a backslash and a t in the script text, and {window} and {reply}
// go through as written. Items are named per simulator and round (simulator 2 in round 5 adds and
// removes w2x5), and the unknown word carries the simulator's number, so no two simulators'
// entries meet.
std::string Script(int sim, int rounds, const std::string& source) {
  // The prefix that the media reply and the V reply must start with; MediaFilesLeft looks for the
  // same ~tempo names in the same folder.
  const std::string folder = ScriptEscaped(PlayerTempFolder()) + "\\\\~tempo";
  const std::string src = ScriptEscaped(source);
  std::string s = "0\\tI\\tload\\ttest\\t{window}\nexpect OK\n";
  for (int k = 0; k < rounds; ++k) {
    const std::string item = "w" + std::to_string(sim) + "x" + std::to_string(k);
    s += "0\\tT\\t \\thuis\nexpect 8\\t9\\t18\\twav\\thet huisthe housede huizen (plural)\n";
    s += "0\\tT\\tB\\tbank\nexpect 7\\t8\\t15\\t\\tde bankthe bankwaar je geld is\n";
    s += "0\\tT\\t \\tonbekend" + std::to_string(sim) + "\nexpect *\n";
    s += "0\\tM\\t \\tzee\nexpect-prefix " + folder + "\n";
    s += "{window}\\t3\\tSTART\\t{reply}\\tDO_DELETE\nexpect OK\n";
    s += "0\\tR\\t" + item + "\\tx\nexpect OK\n";
    s += "0\\t-\\t" + item + "\\tx\nexpect OK\n";
    // Comes before the S line that sends this file's path, so the file already holds this round's
    // line when its path is sent.
    s += "write " + src + "\\tresult " + item + "\n";
    s += "0\\tS\\tsim" + std::to_string(sim) + "\\t" + src + "\nexpect OK\n";
    s += "0\\tV\\tx\\tx\nexpect-prefix " + folder + "\n";
    s += "0\\t3\\tPROGRESS_SUPPORTED\\tx\nexpect OK\n";
  }
  // Sent with no expect line; it ends the last playback this simulator started and is the second
  // of the two extra requests.
  s += "{window}\\t3\\tSTOP\\tx\n";
  return s;
}

struct Stats {
  int requests = 0;
  double slowestMs = 0;
  double elapsedMs = 0;
};

// The .* skips the figures between the request count and the slowest reply; any other line format
// makes this return false, and the test then fails at its assert.
bool ReadStats(const std::string& output, Stats& stats) {
  const std::regex line(R"(stats: requests (\d+), .* slowest reply ([\d.]+) ms, elapsed (\d+) ms)");
  std::smatch m;
  if (!std::regex_search(output, m, line)) return false;
  stats.requests = std::stoi(m[1]);
  stats.slowestMs = std::stod(m[2]);
  stats.elapsedMs = std::stod(m[3]);
  return true;
}

// Report files (.QRVL_REP) are left out, and nothing found gives an empty list. The test compares
// two such lists, so files there before the run do not count against it.
std::vector<std::string> MediaFilesLeft() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = ::FindFirstFileA((PlayerTempFolder() + "\\~tempo*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name.find(".QRVL_REP") == std::string::npos) names.push_back(name);
  } while (::FindNextFileA(h, &found));
  ::FindClose(h);
  return names;
}


// The starter's own account of every request (QRVL_REQUEST_TIMING): per kind
// the time from arrival to answer and the work alone, the archive's flushes
// apart, and each request over 100 ms with where its time went.
void PrintStarterTimings(const std::string& file) {
  std::istringstream lines(ReadFileText(file));
  std::vector<RequestTiming> all;
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();
    RequestTiming t;
    if (ParseRequestTiming(line, t)) all.push_back(t);
  }
  std::map<std::string, std::vector<double>> total, service;
  std::vector<double> flush, rename;
  int deepest = 0;
  for (const RequestTiming& t : all) {
    total[t.Kind].push_back(t.TotalMs);
    service[t.Kind].push_back(t.ServiceMs);
    // Only requests that flushed or renamed are gathered, so these counts are of such requests,
    // not of all requests.
    if (t.FlushMs > 0) flush.push_back(t.FlushMs);
    if (t.RenameMs > 0) rename.push_back(t.RenameMs);
    deepest = std::max(deepest, t.Depth);
  }
  std::cout << "starter: " << all.size() << " requests timed, nested at most " << deepest << " deep\n";
  for (const auto& [kind, ms] : total)
    std::cout << "starter kind " << kind << ": until answered " << LatencyFigures(ms) << "; work "
              << LatencyFigures(service[kind]) << "\n";
  std::cout << "starter archive flush: " << flush.size() << " flushes, " << LatencyFigures(flush) << "\n";
  std::cout << "starter archive rename: " << rename.size() << " renames, " << LatencyFigures(rename) << "\n";
  for (const RequestTiming& t : all) {
    if (t.TotalMs <= 100) continue;
    char line[300];
    std::snprintf(line, sizeof line,
                  "starter slow: kind %s at %.0f ms, depth %d: %.1f ms = work %.1f (flush %.1f, rename %.1f) + "
                  "reply %.1f (other requests served meanwhile %.1f)",
                  t.Kind.c_str(), t.AtMs, t.Depth, t.TotalMs, t.ServiceMs, t.FlushMs, t.RenameMs, t.ReplyMs,
                  t.NestedMs);
    std::cout << line << "\n";
  }
}

}  // namespace

TEST_F(StarterWorld, FourPlayersAtOnceGetEveryReplyRight) {
  const char* requested = std::getenv("QRVL_LOAD_REQUESTS");
  // Any value given is raised to at least one round; unset means 400, that is 40 rounds. With 25
  // the division gives 2 rounds, so 20 requests plus the two extra; text that is not a number
  // reads as 0 and becomes 10.
  const int perSimulator = requested ? std::max(kRequestsPerRound, std::atoi(requested)) : 400;
  const int rounds = perSimulator / kRequestsPerRound;
  const char* simulators = std::getenv("QRVL_LOAD_SIMULATORS");
  const int count = simulators ? std::clamp(std::atoi(simulators), 1, 16) : kDefaultSimulators;
  MakeCourse();
  // The starter times every request it serves into this file.
  const std::string timings = world_ / "timing.txt";
  // Set only while the starter is created so that it inherits the variable; it is cleared on the
  // next line, so the simulators started later do not get it.
  ASSERT_TRUE(::SetEnvironmentVariableA("QRVL_REQUEST_TIMING", timings.c_str()));
  ChildProcess start(Exe(), "", world_.Path());
  ::SetEnvironmentVariableA("QRVL_REQUEST_TIMING", nullptr);
  ASSERT_NE(WaitForWindow(start.Id(), kMainClass), nullptr);
  HWND lexicon = WaitForLexiconWindow();
  ASSERT_NE(lexicon, nullptr);
  const std::vector<std::string> before = MediaFilesLeft();

  const std::string simulator = PathFromEnvironment("QRVL_PLAYER_SIMULATOR");
  std::vector<std::unique_ptr<ChildProcess>> players;
  for (int i = 0; i < count; ++i) {
    const std::string script = world_ / ("load" + std::to_string(i) + ".txt");
    WriteFile(script, Script(i, rounds, world_ / ("source" + std::to_string(i) + ".txt")));
    const std::string output = world_ / ("load" + std::to_string(i) + ".out");
    players.push_back(std::make_unique<ChildProcess>(
        simulator, "--stats --timeout 20000 --script \"" + script + "\" --output \"" + output + "\""));
  }
  Stats total;
  for (int i = 0; i < count; ++i) {
    // The simulators run at once; each is awaited in turn for up to 20 minutes, and the last 600
    // characters of its output go with any failure.
    const std::optional<DWORD> code = players[i]->WaitForExit(std::chrono::minutes(20));
    const std::string output = ReadFileText(world_ / ("load" + std::to_string(i) + ".out"));
    ASSERT_TRUE(code.has_value()) << "simulator " << i << " did not finish";
    const size_t tail = output.size() > 600 ? output.size() - 600 : 0;
    EXPECT_EQ(*code, 0u) << "simulator " << i << ":\n" << output.substr(tail);
    Stats s;
    ASSERT_TRUE(ReadStats(output, s)) << output.substr(tail);
    const size_t at = output.find("stats:");
    std::cout << "simulator " << i << ": " << output.substr(at, output.find('\n', at) - at) << "\n";
    // The figures per request kind and every slow reply, as the simulator gave them.
    for (size_t line = output.find('\n', at); line != std::string::npos; line = output.find('\n', line + 1)) {
      std::string text = output.substr(line + 1, output.find('\n', line + 1) - line - 1);
      if (text.ends_with('\r')) text.pop_back();
      if (text.starts_with("stats kind") || text.starts_with("slow reply"))
        std::cout << "simulator " << i << ": " << text << "\n";
    }
    EXPECT_EQ(s.requests, rounds * kRequestsPerRound + 2);
    total.requests += s.requests;
    // Slowest and elapsed take the largest value, not the sum, since the simulators ran at the
    // same time: four simulators of 402 requests each, the longest taking 8000 ms, give 1608 / 8 =
    // 201 requests per second.
    total.slowestMs = std::max(total.slowestMs, s.slowestMs);
    total.elapsedMs = std::max(total.elapsedMs, s.elapsedMs);
  }
  // The last playback may be another player's; one more STOP ends it.
  PlayerClient player;
  // Sent before the media file check, so a playback still running from any simulator is ended
  // first.
  player.Send(lexicon, "0\t3\tSTOP\tx");
  EXPECT_EQ(MediaFilesLeft(), before) << "media files left behind";
  EXPECT_TRUE(start.Running());

  const double throughput = total.requests / (total.elapsedMs / 1000.0);
  std::cout << "load: " << count << " simulators, " << total.requests << " requests in " << total.elapsedMs
            << " ms: " << throughput << " requests/s, slowest reply " << total.slowestMs << " ms\n";
  RecordProperty("requests", total.requests);
  RecordProperty("requests_per_second", static_cast<int>(throughput));
  RecordProperty("slowest_reply_ms", static_cast<int>(total.slowestMs));

  // The V reply's path, which the script expects under the player's temp folder, is deleted when a
  // reply comes.
  if (const std::optional<std::string> archive = player.Ask(lexicon, "0\tV\tx\tx")) ::DeleteFileA(archive->c_str());
  start.Kill();
  // Read after the starter is killed, so no more lines are added while the file is read.
  PrintStarterTimings(timings);
}

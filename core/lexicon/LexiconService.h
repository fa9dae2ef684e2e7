// The lexicon service: every request of the player, whichever way it came,
// is served here. A transport hands over the request text and gets back the
// reply (or none); the service works over the interfaces below for the
// lexicon table, the temporary files, the report archive's files, the clock
// and the "EOF" notices, so that it runs and is tested without Windows.
//
// Two transports call it:
// - the classic one, the hidden window that takes WM_COPYDATA: it copies the
//   text, calls Handle with RequestOrigin::Classic and a ReplySink that sends
//   the reply to the window named in wParam (bounded by kReplyTimeoutMs);
// - the loopback web server: it calls Ask (or Handle) with RequestOrigin::Web,
//   and the byte-carrying calls (StoreResultBytes, ContinueFromBytes,
//   ListReportEntries, ReadReportEntry, MediaFile) where a path cannot travel.
//
// Threads: the service is not thread-safe. Both transports call it one at a
// time, each holding the service's turn (starter/lexicon/ServiceTurn.h), so
// the report is never changed by two requests at once. Calls may nest on the
// lexicon window's thread: while a reply or an "EOF" is being delivered, the
// player may send a new request, which is served at once. The service finishes its work on shared state
// before it replies, and carries out what comes after the reply (ending the
// previous playback) only after the reply sink returned.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfRecordScanner.h"
#include "dbase/MemoStream.h"
#include "lexicon/LexiconLookup.h"
#include "lexicon/LexiconProtocol.h"
#include "lexicon/LexiconRequest.h"
#include "lexicon/Playback.h"
#include "lexicon/ReportSession.h"
#include "lexicon/ServiceResult.h"
#include "zip/RawDeflate.h"

namespace qrvl::lexicon {

// --- what the service works over ---------------------------------------------

// One opened lexicon table, for one lookup: the table read from its start on,
// and its memo file, opened only when a media lookup found its record.
class LexiconTableReader {
 public:
  virtual ~LexiconTableReader() = default;
  virtual dbase::StreamReader Table() = 0;
  virtual bool OpenMemo(dbase::MemoLayout layout, dbase::MemoSource& source) = 0;
};

// The lexicon table is opened for each lookup and closed again: a course
// tool may rewrite it while the starter runs, and nothing is cached.
class LexiconTableSource {
 public:
  virtual ~LexiconTableSource() = default;
  // Null when the table cannot be opened (every lookup then answers "*").
  virtual std::unique_ptr<LexiconTableReader> Open() = 0;
};

// The player's temporary folder and the files in it (media answers, uploads,
// the report archive), and the file checks of the playback commands.
class TempFileSystem {
 public:
  virtual ~TempFileSystem() = default;
  // The folder temporary names go in, with its trailing separator (see
  // TempNameFolder in TempFileNames.h).
  virtual std::string NameFolder() = 0;
  virtual bool Exists(const std::string& path) = 0;
  // The whole file; false when it could not be written completely.
  virtual bool Write(const std::string& path, std::span<const uint8_t> bytes) = 0;
  virtual bool Delete(const std::string& path) = 0;
  // Whether `path`, resolved to its full long form, lies inside the player's
  // own temporary folder: only such a file may be deleted when its playback
  // ends, since a request can come from any program on the desktop.
  virtual bool IsPlayerTempFile(const std::string& path) = 0;
};

class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // The local time, as zip entries carry it.
  virtual DosStamp Stamp() = 0;
  // Waits a moment (between attempts to delete a file the player still holds).
  virtual void Pause(int milliseconds) = 0;
};

// Where the end of a playback is told.
class EofSink {
 public:
  virtual ~EofSink() = default;
  // Classic: "EOF" sent to this window, bounded like a reply.
  virtual void EofToWindow(int32_t window) = 0;
  // Web: the playback of this media address ("/media/NAME") has ended; for
  // the event stream.
  virtual void EofToWeb(const std::string& mediaAddress) = 0;
};

// The "T" reply (LookupTextReplyFromStream) and the "M" lookup
// (LookupMediaFromStream) over a table opened for them: "*" and NotFound when
// it cannot be opened or read, or holds no such entry.
std::string LookupTextReplyFrom(LexiconTableSource& table, std::string_view category, std::string_view word);
ServiceResult<MediaAnswer> LookupMediaFrom(LexiconTableSource& table, std::string_view category, std::string_view word);

struct LexiconServiceSetup {
  LexiconTableSource* Table = nullptr;
  TempFileSystem* Temp = nullptr;
  ReportFiles* Reports = nullptr;
  ServiceClock* Clock = nullptr;
  EofSink* Eof = nullptr;
  zip::RandomSource Random;  // for the report's encryption; empty: the system's
};

// --- the service --------------------------------------------------------------

enum class RequestOrigin {
  Classic,  // WM_COPYDATA from a player's window
  Web,      // the loopback web server
};

// Over the web, paths cannot travel: "M" answers a media address
// (kMediaAddressPrefix), "3" takes such an address as its file, "V" answers
// kReportAddress, and "S" and "C" are refused (their bytes come by
// StoreResultBytes and ContinueFromBytes). "I" and "C" ignore the client
// window: the web client counts as the player's window while it is alive.
// The web client counts as alive while it made a request within this time,
// or while it holds an event stream.
inline constexpr std::chrono::seconds kWebClientAliveTime{10};
// How many media files made by "M" the service remembers for MediaFile; the
// oldest is forgotten first (its file is left to the folder's clean-up).
inline constexpr size_t kRememberedMediaFiles = 1024;

// Called at most once per request, with the reply text (never empty): the
// classic transport sends it; nested requests may be served meanwhile.
using ReplySink = std::function<void(std::string_view reply)>;

// A request served without a sink: Value is the reply, none when the classic
// path sends no reply. A failure to write the report archive (Failed) leaves
// the request unanswered; the transport shows Failure to the user (classic)
// or answers an error status (web).
using ServiceReply = ServiceResult<std::optional<std::string>>;

class LexiconService {
 public:
  explicit LexiconService(LexiconServiceSetup setup);
  LexiconService(const LexiconService&) = delete;
  LexiconService& operator=(const LexiconService&) = delete;

  // One request. The reply goes to `reply` (at most once, before what follows
  // it); an "EOF" to the EofSink. Requests that are malformed or 4 bytes or
  // shorter get no reply and change nothing.
  ServiceResult<> Handle(std::string_view text, RequestOrigin origin, const ReplySink& reply);
  // The same, collecting the reply.
  ServiceReply Ask(std::string_view text, RequestOrigin origin);

  // --- for the web transport ---
  // "S" with the result file's bytes: stored in the report as entry `base`.
  // "OK", or "*" when no report is open or it could not be stored.
  ServiceReply StoreResultBytes(std::string_view base, std::span<const uint8_t> bytes);
  // "C" with a saved report's bytes: the session goes on in a copy of them.
  ServiceReply ContinueFromBytes(std::span<const uint8_t> bytes);
  // The report's entries in archive order; NotFound when no report is open or
  // its archive cannot be read.
  ServiceResult<std::vector<ReportEntryInfo>> ListReportEntries() const;
  // One entry decrypted and inflated, through `sink` piece by piece (one
  // fixed buffer; the data is whole only when Done). NotFound when no report
  // is open or it has no such entry; Failed when the entry cannot be read.
  ServiceResult<> ReadReportEntry(std::string_view name, const zip::ByteSink& sink) const;
  // The file behind a media address's NAME (the part after
  // kMediaAddressPrefix, decoded), when it is one this service made and has
  // not deleted; NotFound otherwise.
  ServiceResult<std::string> MediaFile(std::string_view name) const;
  // The web client's activity, for the closing question: every web request
  // counts; an open event stream counts for as long as it is open.
  void NoteWebActivity();
  void WebEventStreamOpened();
  void WebEventStreamClosed();
  bool IsWebClientAlive() const;

  // --- for the starter ---
  // The classic player's window (from "I" or "C"), 0 when none.
  int32_t ClientWindowHandle() const { return Report.ClientWindowHandle(); }
  // The report archive's path, empty when there is none or it holds no entry.
  std::string GetReportFileName() const { return Report.GetReportFileName(); }
  void DeleteReportArchive() { Report.DeleteReportArchive(); }
  // Ends a pending playback: its "EOF" goes out, its file is deleted (the
  // starter is closing).
  void StopPlayback();

  const ReportSession& Session() const { return Report; }

 private:
  std::string Dispatch(const RequestDecision& decision, RequestOrigin origin);
  void PlaybackCommand(const LexiconRequest& request, RequestOrigin origin, const ReplySink& reply);
  std::string MediaReply(const LexiconRequest& request, RequestOrigin origin);
  void RememberMedia(const std::string& path);
  void ForgetMedia(const std::string& path);
  std::string MediaFileOfAddress(std::string_view address) const;
  std::string UploadFile(std::span<const uint8_t> bytes);
  void FinishPlayback(const PlaybackEnd& end);

  LexiconTableSource& table_;
  TempFileSystem& temp_;
  ServiceClock& clock_;
  EofSink& eof_;
  ReportSession Report;
  PlaybackState Playback;
  std::deque<std::string> media_;  // made by "M", oldest first
  int nextWebMedia_ = 0;           // where the search for a web media name starts
  std::optional<std::chrono::steady_clock::time_point> lastWebActivity_;
  int webStreams_ = 0;
};

}  // namespace qrvl::lexicon

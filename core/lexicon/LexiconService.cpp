#include "lexicon/LexiconService.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "lexicon/ReportEntryNames.h"
#include "lexicon/TempFileNames.h"
#include "text/PercentEncoding.h"

namespace qrvl::lexicon {

namespace {

// Uploaded bytes wait under this extension until the report has taken them.
constexpr std::string_view kUploadExtension = ".tmp";

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MediaAddressOf(const std::string& path) {
  return std::string(kMediaAddressPrefix) + text::PercentEncode(FileNamePart(path));
}

}  // namespace

LexiconService::LexiconService(LexiconServiceSetup setup)
    : table_(*setup.Table),
      temp_(*setup.Temp),
      clock_(*setup.Clock),
      eof_(*setup.Eof),
      Report(ReportSessionSetup{setup.Reports, [temp = setup.Temp] { return temp->NameFolder(); },
                                std::move(setup.Random), [clock = setup.Clock] { return clock->Stamp(); }}) {}

// --- requests ------------------------------------------------------------------

// The report session's failures are exceptions inside the service; they end
// here and in ContinueFromBytes, and leave as a result.
ServiceResult<> LexiconService::Handle(std::string_view text, RequestOrigin origin, const ReplySink& reply) {
  if (origin == RequestOrigin::Web) NoteWebActivity();
  const RequestDecision decision = DecideRequest(text, Report.IsReportOpen());
  try {
    if (decision.Action == RequestAction::Ignore) return Served();
    if (decision.Action == RequestAction::PlaybackCommand) {
      PlaybackCommand(decision.Request, origin, reply);
      return Served();
    }
    // The work on the report is done before the reply goes out: a request
    // that comes while the reply is delivered sees it finished.
    const std::string answer = Dispatch(decision, origin);
    if (!answer.empty()) reply(answer);
  } catch (const ReportFailure& e) {
    return FailedBecause(e.what());
  }
  return Served();
}

ServiceReply LexiconService::Ask(std::string_view text, RequestOrigin origin) {
  ServiceReply result;
  const ServiceResult<> handled =
      Handle(text, origin, [&](std::string_view reply) { result.Value = std::string(reply); });
  if (handled.Failed()) return FailedBecause<std::optional<std::string>>(handled.Failure);
  return result;
}

std::string LexiconService::Dispatch(const RequestDecision& decision, RequestOrigin origin) {
  const LexiconRequest& r = decision.Request;
  const bool web = origin == RequestOrigin::Web;
  const ClientWindowRule rule = web ? ClientWindowRule::Ignored : ClientWindowRule::Required;
  switch (decision.Action) {
    case RequestAction::Ignore:
    case RequestAction::PlaybackCommand: return {};
    case RequestAction::Refuse: return std::string(kReplyRefused);
    case RequestAction::LookupText: return LookupTextReplyFrom(table_, r.Arg1, r.Arg2);
    case RequestAction::LookupMedia: return MediaReply(r, origin);
    case RequestAction::OpenReport: return Report.OpenReport(r.Arg1, r.Arg2, r.Rest, rule);
    // Over the web these two name files that cannot travel: their bytes come
    // by StoreResultBytes and ContinueFromBytes.
    case RequestAction::ContinueReport:
      return web ? std::string(kReplyRefused) : Report.ContinueReport(r.Arg1, r.Arg2, rule);
    case RequestAction::StoreReportEntry:
      return web ? std::string(kReplyRefused) : Report.StoreReportEntry(r.Arg1, r.Arg2);
    case RequestAction::AddRehearsalEntry: return Report.AddRehearsalEntry(r.Arg1, r.Arg2);
    case RequestAction::RemoveRehearsalEntry: return Report.RemoveRehearsalEntry(r.Arg1, r.Arg2);
    case RequestAction::SendRehearsalList: return Report.SendRehearsalList();
    case RequestAction::SendReportPath: return web ? std::string(kReportAddress) : Report.ReportPath();
  }
  return {};
}

// --- lookups -------------------------------------------------------------------

std::string LookupTextReplyFrom(LexiconTableSource& table, std::string_view category, std::string_view word) {
  try {
    const std::unique_ptr<LexiconTableReader> reader = table.Open();
    if (!reader) return std::string(kReplyRefused);
    ZEUSScrambler scrambler;
    return LookupTextReplyFromStream(reader->Table(), category, word, scrambler);
  } catch (const std::exception&) {
    return std::string(kReplyRefused);  // no memory for a run of records
  }
}

ServiceResult<MediaAnswer> LookupMediaFrom(LexiconTableSource& table, std::string_view category,
                                           std::string_view word) {
  try {
    const std::unique_ptr<LexiconTableReader> reader = table.Open();
    if (!reader) return NotFound<MediaAnswer>();
    // Opened only for the record found, and read only where its memo lies.
    const MemoOpener openMemo = [&](dbase::MemoLayout layout, dbase::MemoSource& source) {
      return reader->OpenMemo(layout, source);
    };
    MediaAnswer answer;
    if (!LookupMediaFromStream(reader->Table(), openMemo, category, word, answer)) return NotFound<MediaAnswer>();
    return Served(std::move(answer));
  } catch (const std::exception&) {
    return NotFound<MediaAnswer>();  // no memory for the memo
  }
}

std::string LexiconService::MediaReply(const LexiconRequest& request, RequestOrigin origin) {
  const ServiceResult<MediaAnswer> found = LookupMediaFrom(table_, request.Arg1, request.Arg2);
  if (!found.Ok()) return std::string(kReplyRefused);
  const MediaAnswer& media = found.Value;
  const auto exists = [this](const std::string& path) { return temp_.Exists(path); };
  const std::string name = origin == RequestOrigin::Web ? MakeTempFileNameFrom(temp_.NameFolder(), kWebMediaStem,
                                                                               media.BlobType, exists, nextWebMedia_)
                                                        : MakeTempFileName(temp_.NameFolder(), media.BlobType, exists);
  if (name.empty()) return std::string(kReplyRefused);
  if (!temp_.Write(name, media.Blob)) {
    temp_.Delete(name);  // a part of a sound is no use to anyone
    return std::string(kReplyRefused);
  }
  RememberMedia(name);
  // An empty memo leaves an empty file and no answer.
  if (media.Blob.empty()) return {};
  return origin == RequestOrigin::Web ? MediaAddressOf(name) : name;
}

// --- media made by "M" -----------------------------------------------------------

void LexiconService::RememberMedia(const std::string& path) {
  ForgetMedia(path);  // a name used again after its file was deleted
  media_.push_back(path);
  if (media_.size() > kRememberedMediaFiles) media_.pop_front();
}

void LexiconService::ForgetMedia(const std::string& path) {
  const auto it = std::find(media_.begin(), media_.end(), path);
  if (it != media_.end()) media_.erase(it);
}

ServiceResult<std::string> LexiconService::MediaFile(std::string_view name) const {
  if (name.empty()) return NotFound<std::string>();
  for (const std::string& path : media_)
    if (FileNamePart(path) == name) return Served(path);
  return NotFound<std::string>();
}

std::string LexiconService::MediaFileOfAddress(std::string_view address) const {
  if (!address.starts_with(kMediaAddressPrefix)) return {};
  std::string name;
  if (!text::PercentDecode(address.substr(kMediaAddressPrefix.size()), name)) return {};
  return MediaFile(name).Value;
}

// --- playback ------------------------------------------------------------------

void LexiconService::PlaybackCommand(const LexiconRequest& request, RequestOrigin origin, const ReplySink& reply) {
  const bool web = origin == RequestOrigin::Web;
  // Over the web the file is a media address, and only the service's own
  // media can be played through one.
  LexiconRequest r = request;
  if (web) r.Arg2 = MediaFileOfAddress(request.Arg2);
  const PlaybackDecision d =
      DecidePlaybackCommand(r, [this](const std::string& path) { return !path.empty() && temp_.Exists(path); });
  if (!d.Reply.empty()) reply(d.Reply);
  switch (d.Then) {
    case PlaybackStep::StartPlayback: {
      // A file outside the player's folder is played but never deleted.
      const bool mayDelete = d.DeleteWhenDone && temp_.IsPlayerTempFile(r.Arg2);
      FinishPlayback(Playback.StartPlayback(r.Arg2, mayDelete, web ? 0 : r.NotifyHandle,
                                            web ? MediaAddressOf(r.Arg2) : std::string()));
      break;
    }
    case PlaybackStep::StopPlayback: StopPlayback(); break;
    case PlaybackStep::DoPause:
    case PlaybackStep::DoResume:
    case PlaybackStep::None: break;
  }
}

void LexiconService::StopPlayback() { FinishPlayback(Playback.StopPlayback()); }

void LexiconService::FinishPlayback(const PlaybackEnd& end) {
  if (end.EofWindow != 0) eof_.EofToWindow(end.EofWindow);
  if (!end.WebAddress.empty()) eof_.EofToWeb(end.WebAddress);
  if (end.FileToDelete.empty()) return;
  // The player may still hold the file a moment after its playback ended:
  // the deleter tries again after short pauses (about a second in all).
  const FileDeleter deleter{
      [this](const std::string& path) { return temp_.Exists(path); },
      [this](const std::string& path) { return temp_.Delete(path); },
      [this](int ms) { clock_.Pause(ms); },
  };
  if (DeletePlaybackFile(end.FileToDelete, deleter)) ForgetMedia(end.FileToDelete);
}

// --- bytes for the web transport ------------------------------------------------

std::string LexiconService::UploadFile(std::span<const uint8_t> bytes) {
  const std::string name = MakeTempFileName(temp_.NameFolder(), kUploadExtension,
                                            [this](const std::string& path) { return temp_.Exists(path); });
  if (name.empty()) return {};
  if (!temp_.Write(name, bytes)) {
    temp_.Delete(name);
    return {};
  }
  return name;
}

ServiceReply LexiconService::StoreResultBytes(std::string_view base, std::span<const uint8_t> bytes) {
  NoteWebActivity();
  ServiceReply result = Served<std::optional<std::string>>(std::string(kReplyRefused));
  // As "S" while no report is open; a name that would not make one plain
  // entry name is refused here too, whoever calls.
  if (!Report.IsReportOpen() || !IsStorableBase(base)) return result;
  const std::string file = UploadFile(bytes);
  if (file.empty()) return result;
  result.Value = Report.StoreReportEntry(base, file);
  // Stored or not, the upload is ours to remove (a stored one normally is).
  if (temp_.Exists(file)) temp_.Delete(file);
  return result;
}

ServiceReply LexiconService::ContinueFromBytes(std::span<const uint8_t> bytes) {
  NoteWebActivity();
  ServiceReply result = Served<std::optional<std::string>>(std::string(kReplyRefused));
  const std::string file = UploadFile(bytes);
  if (file.empty()) return result;
  try {
    result.Value = Report.ContinueReport(file, {}, ClientWindowRule::Ignored);
  } catch (const ReportFailure& e) {
    result = FailedBecause<std::optional<std::string>>(e.what());
  }
  // The saved report is only read: the session goes on in a copy.
  temp_.Delete(file);
  return result;
}

ServiceResult<std::vector<ReportEntryInfo>> LexiconService::ListReportEntries() const {
  using Listing = std::vector<ReportEntryInfo>;
  Listing entries;
  if (!Report.IsReportOpen() || Report.Archive().ListEntries(entries) != ReportError::None) return NotFound<Listing>();
  return Served(std::move(entries));
}

ServiceResult<> LexiconService::ReadReportEntry(std::string_view name, const zip::ByteSink& sink) const {
  if (!Report.IsReportOpen()) return NotFound();
  switch (const ReportError e = Report.Archive().ExtractTo(name, sink)) {
    case ReportError::None: return Served();
    case ReportError::NoArchive:
    case ReportError::EntryMissing: return NotFound();
    default: return FailedBecause(ReportErrorText(e));
  }
}

// --- the web client's liveness ---------------------------------------------------

void LexiconService::NoteWebActivity() { lastWebActivity_ = clock_.Now(); }

void LexiconService::WebEventStreamOpened() {
  ++webStreams_;
  NoteWebActivity();
}

void LexiconService::WebEventStreamClosed() {
  if (webStreams_ > 0) --webStreams_;
  NoteWebActivity();  // it was alive until now
}

bool LexiconService::IsWebClientAlive() const {
  if (webStreams_ > 0) return true;
  return lastWebActivity_ && clock_.Now() - *lastWebActivity_ <= kWebClientAliveTime;
}

}  // namespace qrvl::lexicon

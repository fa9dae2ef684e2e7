/*
 * Splits a tab-separated request text into its fields and chooses the lexicon window's action from
 * its kind and from whether a report is open. DecideRequest first checks the length, then calls
 * ParseRequest, which uses TakeField, and finally upper-cases Kind and maps it through
 * ActionOfKind. ReadWindowHandle separately reads the window handle argument of "I" and "C".
 */
#include "lexicon/LexiconRequest.h"

#include "lexicon/LexiconProtocol.h"
#include "text/AnsiText.h"

namespace qrvl::lexicon {

namespace {

constexpr char kTab = '\t';
constexpr size_t kShortestRequest = 5;  // 4 bytes or fewer cannot hold the three tabs and a field

// The text up to the next tab goes to `field`; `rest` continues after that tab.
bool TakeField(std::string_view& rest, std::string& field) {
  const size_t tab = rest.find(kTab);
  if (tab == std::string_view::npos) return false;
  field.assign(rest.substr(0, tab));
  rest.remove_prefix(tab + 1);
  return true;
}

// The five lookup, playback and report-opening kinds are mapped first, so they act even with no
// report open; the rest are refused unless a report is open.
RequestAction ActionOfKind(char kind, bool reportOpen) {
  switch (kind) {
    case kKindText: return RequestAction::LookupText;
    case kKindMedia: return RequestAction::LookupMedia;
    case kKindPlayback: return RequestAction::PlaybackCommand;
    case kKindOpenReport: return RequestAction::OpenReport;
    case kKindContinueReport: return RequestAction::ContinueReport;
    default: break;
  }
  if (!reportOpen) return RequestAction::Refuse;
  switch (kind) {
    case kKindAddRehearsal: return RequestAction::AddRehearsalEntry;
    case kKindRemoveRehearsal: return RequestAction::RemoveRehearsalEntry;
    case kKindRehearsalList: return RequestAction::SendRehearsalList;
    case kKindStoreResult: return RequestAction::StoreReportEntry;
    case kKindReportPath: return RequestAction::SendReportPath;
    default: return RequestAction::Refuse;
  }
}

}  // namespace

bool ParseRequest(std::string_view text, LexiconRequest& request) {
  // The request is built in a local so that a failed parse leaves the caller's request as it was.
  LexiconRequest r;
  std::string handle;
  std::string_view rest = text;
  if (!TakeField(rest, handle) || !TakeField(rest, r.Kind) || !TakeField(rest, r.Arg1)) return false;
  int value = 0;
  if (!text::TryParseInt32(handle, value) || value < 0) return false;
  r.NotifyHandle = value;
  // Arg2 runs to the next tab or to the end; for "5\tT\tcat\tword" it is "word" and Rest stays
  // empty.
  const size_t tab = rest.find(kTab);
  r.Arg2.assign(rest.substr(0, tab));
  if (tab != std::string_view::npos) r.Rest.assign(rest.substr(tab + 1));
  if (r.Kind.empty() || r.Arg1.empty() || r.Arg2.empty()) return false;
  request = std::move(r);
  return true;
}

RequestDecision DecideRequest(std::string_view text, bool reportOpen) {
  RequestDecision d;
  if (text.size() < kShortestRequest) return d;
  if (!ParseRequest(text, d.Request)) {
    d.Request = LexiconRequest();
    return d;
  }
  d.Request.Kind = text::UpperAscii(d.Request.Kind);
  // A kind of two or more characters, such as "TX", is refused rather than ignored.
  d.Action = d.Request.Kind.size() == 1 ? ActionOfKind(d.Request.Kind[0], reportOpen) : RequestAction::Refuse;
  return d;
}

int32_t ReadWindowHandle(std::string_view text) {
  int value = 0;
  if (!text::TryParseInt32(text::Trim(text), value) || value < 0) return 0;
  return value;
}

}  // namespace qrvl::lexicon

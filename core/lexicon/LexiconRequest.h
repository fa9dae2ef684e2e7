// The player's requests to the lexicon window: the request text, and what the
// window is to do with it.
//
// Request text: NotifyHandle TAB Kind TAB Arg1 TAB Arg2 [TAB Rest], single-byte
// ANSI characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qrvl::lexicon {

struct LexiconRequest {
  int32_t NotifyHandle = 0;  // >= 0; the window that gets "EOF" for kind "3"
  std::string Kind;
  std::string Arg1;
  std::string Arg2;
  std::string Rest;  // everything after the fourth tab, tabs included
};

// Splits and checks a request text. False (malformed) when one of the first
// three tabs is missing, NotifyHandle is not a whole decimal number >= 0 that
// fits 32 bits, or Kind, Arg1 or Arg2 is empty. Nothing is trimmed: a field
// of blanks is not empty.
bool ParseRequest(std::string_view text, LexiconRequest& request);

enum class RequestAction {
  Ignore,                // no reply, no change: 4 bytes or fewer, or malformed
  Refuse,                // reply "*"
  LookupText,            // "T": LookupEntry, text answer (Arg1 category, Arg2 word)
  LookupMedia,           // "M": LookupEntry, media answer
  PlaybackCommand,       // "3": HandlePlaybackCommand
  OpenReport,            // "I"
  ContinueReport,        // "C"
  AddRehearsalEntry,     // "R"
  RemoveRehearsalEntry,  // "-"
  SendRehearsalList,     // "L"
  StoreReportEntry,      // "S"
  SendReportPath,        // "V": reply the report archive's path
};

struct RequestDecision {
  RequestAction Action = RequestAction::Ignore;
  LexiconRequest Request;  // parsed, Kind upper-cased; empty when ignored
};

// HandleRequest's dispatch. Kind is upper-cased (ASCII letters only) and must
// be one character. R, -, L, S and V are refused while no report is open.
RequestDecision DecideRequest(std::string_view text, bool reportOpen);

// A window handle given by "I" or "C": trimmed of codes up to 32, then a whole
// decimal number; anything else, or a negative number, gives 0 (none).
int32_t ReadWindowHandle(std::string_view text);

}  // namespace qrvl::lexicon

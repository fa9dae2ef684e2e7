// The names of the lexicon protocol that both sides spell alike: how the
// player finds the lexicon window, the request kinds, the reply tokens and
// the bound on a reply. The starter, the player simulator and the tests read
// them from here.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::lexicon {

// The hidden window the player looks for by class name and caption.
inline constexpr const char* kLexiconWindowClass = "TGetLexiconInfoForm";
// "L O C A L   Q U O R V E L   L E X I C O N   S E R V E R": letters apart
// by one blank, words apart by three.
std::string LexiconCaption();

// Reply tokens.
inline constexpr std::string_view kReplyOk = "OK";
inline constexpr std::string_view kReplyRefused = "*";
// Sent, not replied: a playback has ended.
inline constexpr std::string_view kReplyEof = "EOF";

// A player that stops answering must not hang the starter: a reply (or an
// "EOF") it does not take within this time is dropped.
inline constexpr unsigned kReplyTimeoutMs = 5000;

// Request kinds, the second field of a request (letters in any case).
inline constexpr char kKindText = 'T';             // a lexicon entry's texts
inline constexpr char kKindMedia = 'M';            // a lexicon entry's media, as a file
inline constexpr char kKindPlayback = '3';         // a playback command
inline constexpr char kKindOpenReport = 'I';       // open the report under two keys
inline constexpr char kKindContinueReport = 'C';   // continue a saved report
inline constexpr char kKindAddRehearsal = 'R';     // add to the rehearsal list
inline constexpr char kKindRemoveRehearsal = '-';  // remove from the rehearsal list
inline constexpr char kKindRehearsalList = 'L';    // send the rehearsal list
inline constexpr char kKindStoreResult = 'S';      // store a result file in the report
inline constexpr char kKindReportPath = 'V';       // where the report archive is

// Playback commands (kind "3", first argument; trimmed, any case) and the
// option that asks for the file's deletion when its playback ends.
inline constexpr std::string_view kPlaybackStart = "START";
inline constexpr std::string_view kPlaybackPause = "PAUSE";
inline constexpr std::string_view kPlaybackResume = "RESUME";
inline constexpr std::string_view kPlaybackStop = "STOP";
inline constexpr std::string_view kPlaybackProgressSupported = "PROGRESS_SUPPORTED";
inline constexpr std::string_view kPlaybackDeleteOption = "DO_DELETE";

// Over the web a path cannot travel: a media file is answered as an address,
// this prefix and its NAME, percent-encoded but for letters, digits and
// "-._~" (the service takes the NAME decoded, "3" either form); the report
// archive as the address of the report's listing.
inline constexpr std::string_view kMediaAddressPrefix = "/media/";
inline constexpr std::string_view kReportAddress = "/api/report";

}  // namespace qrvl::lexicon

/*
 * Turns a "3" request into a reply and a follow-up step, and keeps track of which window or web
 * address is told when a playback ends and which file is then deleted. StartPlayback and
 * StopPlayback do not act on the previous playback's leftovers; they return them as a PlaybackEnd.
 * DeletePlaybackFile carries out the deletion, retrying when it fails.
 */
#include "lexicon/Playback.h"

#include <utility>

#include "lexicon/LexiconProtocol.h"
#include "text/AnsiText.h"

namespace qrvl::lexicon {

namespace {

// Commands and options are matched after trimming and ASCII upper-casing, so surrounding blanks
// and letter case do not matter.
std::string Normalized(std::string_view s) { return text::UpperAscii(text::Trim(s)); }

}  // namespace

bool CanPause() { return true; }
bool CanResume() { return true; }

PlaybackDecision DecidePlaybackCommand(const LexiconRequest& request,
                                       const std::function<bool(const std::string&)>& fileExists) {
  PlaybackDecision d;
  const std::string command = Normalized(request.Arg1);
  if (command == kPlaybackStart) {
    if (!fileExists(request.Arg2)) {
      d.Reply = kReplyRefused;
      return d;
    }
    d.Reply = kReplyOk;
    d.Then = PlaybackStep::StartPlayback;
    d.DeleteWhenDone = Normalized(request.Rest) == kPlaybackDeleteOption;
  } else if (command == kPlaybackPause) {
    const bool ok = CanPause();
    d.Reply = ok ? kReplyOk : kReplyRefused;
    d.Then = ok ? PlaybackStep::DoPause : PlaybackStep::None;
  } else if (command == kPlaybackResume) {
    const bool ok = CanResume();
    d.Reply = ok ? kReplyOk : kReplyRefused;
    d.Then = ok ? PlaybackStep::DoResume : PlaybackStep::None;
  } else if (command == kPlaybackStop) {
    // Stop sends no reply; Reply stays empty.
    d.Then = PlaybackStep::StopPlayback;
  } else if (command == kPlaybackProgressSupported) {
    d.Reply = kReplyOk;
  }
  // "SET_OFFSET=" followed by <from>-<to> (the player's position, not used
  // here) and unknown commands: nothing, no reply.
  return d;
}

PlaybackEnd PlaybackState::StartPlayback(std::string file, bool deleteWhenDone, int32_t notify,
                                         std::string webAddress) {
  PlaybackEnd previous = StopPlayback();
  notifyWindow_ = notify;
  webAddress_ = std::move(webAddress);
  // Without the delete option the file is not kept, so ending this playback deletes nothing.
  if (deleteWhenDone) pendingDeleteFile_ = std::move(file);
  return previous;
}

PlaybackEnd PlaybackState::StopPlayback() {
  PlaybackEnd end;
  end.EofWindow = std::exchange(notifyWindow_, 0);
  end.WebAddress = std::exchange(webAddress_, std::string());
  end.FileToDelete = std::exchange(pendingDeleteFile_, std::string());
  return end;
}

bool DeletePlaybackFile(const std::string& file, const FileDeleter& deleter) {
  // An empty name, or a file that is already gone, counts as deleted. With kDeleteAttempts at 5
  // there are at most five Delete calls and four pauses, with no pause after the last attempt.
  if (file.empty() || !deleter.Exists(file)) return true;
  for (int attempt = 1;; ++attempt) {
    if (deleter.Delete(file)) return true;
    if (attempt == kDeleteAttempts) return false;
    deleter.Pause(kDeleteRetryPauseMs);
  }
}

}  // namespace qrvl::lexicon

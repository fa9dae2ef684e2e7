// Playback commands (request kind "3") and the end-of-playback bookkeeping.
//
// The starter plays nothing: it checks the file, answers, and remembers which
// window gets "EOF" when the playback ends and which temporary media file is
// then deleted. The Windows side sends the replies and deletes the files; this
// module says what and in which order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lexicon/LexiconRequest.h"

namespace qrvl::lexicon {

enum class PlaybackStep {
  None,
  StartPlayback,  // PlaybackState::StartPlayback(Arg2, DeleteWhenDone, NotifyHandle)
  StopPlayback,   // PlaybackState::StopPlayback()
  DoPause,        // hooks without effect in this system
  DoResume,
};

struct PlaybackDecision {
  std::string Reply;                       // sent to the requester first; empty: none
  PlaybackStep Then = PlaybackStep::None;  // carried out after the reply
  bool DeleteWhenDone = false;             // for StartPlayback
};

// The pause and resume hooks. The player does the playing, so the starter has
// nothing to refuse: they report success and the player is told "OK".
bool CanPause();
bool CanResume();

// HandlePlaybackCommand's decision for `request` (Arg1 command, Arg2 file,
// Rest option). `fileExists` is asked only for "START".
PlaybackDecision DecidePlaybackCommand(const LexiconRequest& request,
                                       const std::function<bool(const std::string&)>& fileExists);

// What ending a playback leaves to do, in this order: send "EOF" to
// EofWindow (when not 0) or tell the web client that the media at WebAddress
// ended (when not empty), then delete FileToDelete (when not empty).
struct PlaybackEnd {
  int32_t EofWindow = 0;
  std::string WebAddress;
  std::string FileToDelete;
};

class PlaybackState {
 public:
  // Ends the previous playback (its effects are returned) and starts this one.
  // A playback the web client started is told by its media address.
  PlaybackEnd StartPlayback(std::string file, bool deleteWhenDone, int32_t notify, std::string webAddress = {});
  // Back to idle. The state is cleared before the caller acts on the result,
  // so a request that arrives while "EOF" is being sent sees no playback and
  // cannot have its own playback cleared or its file deleted by this one.
  PlaybackEnd StopPlayback();

  int32_t NotifyWindow() const { return notifyWindow_; }
  const std::string& PendingDeleteFile() const { return pendingDeleteFile_; }
  bool Playing() const { return notifyWindow_ != 0 || !webAddress_.empty(); }

 private:
  int32_t notifyWindow_ = 0;
  std::string webAddress_;
  std::string pendingDeleteFile_;
};

// Deleting a finished playback's file: when it exists and deleting fails, up
// to 4 more attempts, each after a pause of kDeleteRetryPauseMs. True when the
// file is gone. Failures are the caller's to forget.
inline constexpr int kDeleteAttempts = 5;
inline constexpr int kDeleteRetryPauseMs = 250;
struct FileDeleter {
  std::function<bool(const std::string&)> Exists;
  std::function<bool(const std::string&)> Delete;
  std::function<void(int milliseconds)> Pause;
};
bool DeletePlaybackFile(const std::string& file, const FileDeleter& deleter);

}  // namespace qrvl::lexicon

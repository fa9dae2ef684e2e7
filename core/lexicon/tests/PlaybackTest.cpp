/*
 * Tests how the lexicon window handles playback requests of kind "3". DecidePlaybackCommand turns
 * a request into three things: a reply, a follow-up step and a delete flag. It asks the
 * file-exists callback only for START. PlaybackState remembers the window to notify and the file
 * to delete, and hands back a PlaybackEnd when a playback is replaced or stopped. Shell replays
 * the window's side effects into a log in a fixed order: the reply, then EOF to the old window,
 * then the delete. DeletePlaybackFile removes a file through an injected FileDeleter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lexicon/Playback.h"

using namespace qrvl::lexicon;

namespace {

// Rest carries options such as DO_DELETE, and NotifyHandle is the window that later receives EOF
// when this playback ends.
LexiconRequest Command(const std::string& command, const std::string& file, const std::string& rest = "",
                       int32_t notify = 0) {
  LexiconRequest r;
  r.NotifyHandle = notify;
  r.Kind = "3";
  r.Arg1 = command;
  r.Arg2 = file;
  r.Rest = rest;
  return r;
}

// What the lexicon window does with a "3" request, step by step, written to a log.
struct Shell {
  // Files that currently exist. Handle's existence callback reads this set, and Finish erases each
  // deleted name from it.
  std::set<std::string> files;
  PlaybackState state;
  std::vector<std::string> log;
  std::function<void(int32_t)> onEof;  // the player's reaction to "EOF", if any

  // Each send is recorded as "target<-text", so a test can compare the exact order of replies and
  // EOFs.
  void Send(int32_t target, const std::string& text) { log.push_back(std::to_string(target) + "<-" + text); }

  // EOF goes out before the delete, and onEof runs between them. So a request the player sends in
  // answer to EOF is handled while the old file still exists. An EofWindow of 0 means no window is
  // told.
  void Finish(const PlaybackEnd& end) {
    if (end.EofWindow != 0) {
      Send(end.EofWindow, "EOF");
      if (onEof) onEof(end.EofWindow);
    }
    if (!end.FileToDelete.empty()) {
      log.push_back("delete " + end.FileToDelete);
      files.erase(end.FileToDelete);
    }
  }

  // The reply reaches the requester before any playback change, which gives logs like "101<-OK",
  // "5<-EOF". An empty Reply sends nothing, which is why STOP stays silent.
  void Handle(int32_t requester, const LexiconRequest& r) {
    const PlaybackDecision d = DecidePlaybackCommand(r, [&](const std::string& f) { return files.count(f) > 0; });
    if (!d.Reply.empty()) Send(requester, d.Reply);
    if (d.Then == PlaybackStep::StartPlayback) Finish(state.StartPlayback(r.Arg2, d.DeleteWhenDone, r.NotifyHandle));
    if (d.Then == PlaybackStep::StopPlayback) Finish(state.StopPlayback());
  }
};

}  // namespace

// Runs each row through DecidePlaybackCommand. The command and the DO_DELETE option match
// regardless of case and surrounding blanks ("start\t", " do_delete "). The file name goes to the
// callback as given. Unknown commands such as PLAY or STOPX get an empty reply and no step.
TEST(PlaybackCommand, Decisions) {
  struct Case {
    std::string command;
    std::string file;
    std::string rest;
    const char* reply;
    PlaybackStep then;
    bool deleteWhenDone;
    // Only START rows set this, so the other rows can leave it out.
    bool asksFile = false;
  };
  const Case cases[] = {
      {"START", "a.mp3", "DO_DELETE", "OK", PlaybackStep::StartPlayback, true, true},
      {" start\t", "a.mp3", " do_delete ", "OK", PlaybackStep::StartPlayback, true, true},
      {"START", "a.mp3", "", "OK", PlaybackStep::StartPlayback, false, true},
      {"START", "a.mp3", "DO_DELETE_NOT", "OK", PlaybackStep::StartPlayback, false, true},
      {"START", "missing.mp3", "DO_DELETE", "*", PlaybackStep::None, false, true},
      {"START", " a.mp3", "", "*", PlaybackStep::None, false, true},  // the file name is not trimmed
      {"PAUSE", "x", "", "OK", PlaybackStep::DoPause, false},
      {"resume", "x", "", "OK", PlaybackStep::DoResume, false},
      {"STOP", "x", "", "", PlaybackStep::StopPlayback, false},
      {"PROGRESS_SUPPORTED", "x", "", "OK", PlaybackStep::None, false},
      {"SET_OFFSET=10-20", "x", "", "", PlaybackStep::None, false},
      {"set_offset=", "x", "", "", PlaybackStep::None, false},
      {"PLAY", "a.mp3", "", "", PlaybackStep::None, false},
      {"STOPX", "x", "", "", PlaybackStep::None, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    const PlaybackDecision d = DecidePlaybackCommand(Command(c.command, c.file, c.rest), [&](const std::string& f) {
      asked.push_back(f);
      return f == "a.mp3";
    });
    EXPECT_EQ(d.Reply, c.reply) << c.command;
    EXPECT_EQ(d.Then, c.then) << c.command;
    EXPECT_EQ(d.DeleteWhenDone, c.deleteWhenDone) << c.command;
    // For START the callback must be asked exactly once, with the raw file name. For every other
    // command it must not be asked at all.
    EXPECT_EQ(asked, c.asksFile ? std::vector<std::string>{c.file} : std::vector<std::string>{}) << c.command;
  }
}

TEST(PlaybackState, ReplyFirstThenEofToThePreviousWindowThenDelete) {
  Shell s;
  s.files = {"a.mp3", "b.mp3"};
  s.Handle(100, Command("START", "a.mp3", "DO_DELETE", 5));
  EXPECT_EQ(s.log, (std::vector<std::string>{"100<-OK"}));
  EXPECT_EQ(s.state.NotifyWindow(), 5);
  EXPECT_EQ(s.state.PendingDeleteFile(), "a.mp3");

  s.log.clear();
  // Replacing a.mp3 with b.mp3 gives OK to the requester, then EOF to window 5, then deletes a.mp3
  // because it was started with DO_DELETE. b.mp3 was started without it, so nothing is left
  // pending.
  s.Handle(101, Command("START", "b.mp3", "", 6));
  EXPECT_EQ(s.log, (std::vector<std::string>{"101<-OK", "5<-EOF", "delete a.mp3"}));
  EXPECT_EQ(s.state.NotifyWindow(), 6);
  EXPECT_EQ(s.state.PendingDeleteFile(), "");

  s.log.clear();  // a missing file leaves the running playback alone
  s.Handle(102, Command("START", "a.mp3", "DO_DELETE", 7));
  EXPECT_EQ(s.log, (std::vector<std::string>{"102<-*"}));
  // Window 6 still owns the playback after the refused START.
  EXPECT_EQ(s.state.NotifyWindow(), 6);

  s.log.clear();
  s.Handle(103, Command("STOP", "x", "", 0));
  // STOP has no reply of its own; only the window that was playing hears EOF.
  EXPECT_EQ(s.log, (std::vector<std::string>{"6<-EOF"}));
  EXPECT_FALSE(s.state.Playing());
  EXPECT_EQ(s.files, (std::set<std::string>{"b.mp3"}));  // kept: no DO_DELETE

  s.log.clear();  // STOP while idle sends nothing
  s.Handle(104, Command("STOP", "x", "", 0));
  EXPECT_TRUE(s.log.empty());
}

// STOP's EOF makes the player start c.mp3 before the outer Finish deletes a.mp3. The nested OK
// therefore falls between the EOF and the delete, and the state the nested START set is not
// undone.
TEST(PlaybackState, ARequestSentWhileEofIsDeliveredKeepsItsPlayback) {
  Shell s;
  s.files = {"a.mp3", "c.mp3"};
  s.Handle(100, Command("START", "a.mp3", "DO_DELETE", 5));
  // The player answers the "EOF" for window 5 by starting the next file.
  s.onEof = [&](int32_t window) {
    if (window != 5) return;
    // Cleared before the nested call, so the hook fires only once.
    s.onEof = nullptr;
    s.Handle(200, Command("START", "c.mp3", "DO_DELETE", 7));
  };
  s.log.clear();
  s.Handle(101, Command("STOP", "x"));
  EXPECT_EQ(s.log, (std::vector<std::string>{"5<-EOF", "200<-OK", "delete a.mp3"}));
  // The nested START's playback survives the outer STOP, and its file is not deleted.
  EXPECT_EQ(s.state.NotifyWindow(), 7);
  EXPECT_EQ(s.state.PendingDeleteFile(), "c.mp3");
  EXPECT_EQ(s.files, (std::set<std::string>{"c.mp3"}));
}

// DeletePlaybackFile checks existence first; a missing file means no Delete call and counts as
// gone. Otherwise it calls Delete up to five times and pauses after each failure except the last.
// From the rows, two failures cost 500 ms, so each pause is 250 ms, and four pauses make the 1000
// ms maximum.
TEST(DeletePlaybackFile, RetriesFiveTimesInAllOverOneSecond) {
  struct Case {
    bool exists;
    int failures;
    bool gone;
    int attempts;
    int paused;
  };
  const Case cases[] = {
      {false, 0, true, 0, 0},       // nothing to delete
      {true, 0, true, 1, 0},        //
      {true, 2, true, 3, 500},      // held open for a moment
      {true, 4, true, 5, 1000},     // the fifth attempt succeeds
      {true, 100, false, 5, 1000},  // held open: forgotten after five attempts
  };
  for (const Case& c : cases) {
    int attempts = 0;
    int paused = 0;
    FileDeleter d;
    d.Exists = [&](const std::string&) { return c.exists; };
    // Delete fails for the first c.failures calls and then succeeds, so attempts counts every call
    // made.
    d.Delete = [&](const std::string&) { return ++attempts > c.failures; };
    d.Pause = [&](int ms) { paused += ms; };
    EXPECT_EQ(DeletePlaybackFile("a.mp3", d), c.gone) << c.failures;
    EXPECT_EQ(attempts, c.attempts) << c.failures;
    EXPECT_EQ(paused, c.paused) << c.failures;
  }
}

// libFuzzer target: the lexicon window's request text. The input is one
// request as the player sends it; its first byte also decides whether the
// playback file "exists".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "lexicon/LexiconRequest.h"
#include "lexicon/Playback.h"

using namespace qrvl::lexicon;
using qrvl::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool fileThere = size > 0 && (data[0] & 1) != 0;
  const auto fileExists = [&](const std::string&) { return fileThere; };

  LexiconRequest parsed;
  if (ParseRequest(text, parsed)) {
    Check(parsed.NotifyHandle >= 0 && !parsed.Kind.empty() && !parsed.Arg1.empty() && !parsed.Arg2.empty());
    const PlaybackDecision d = DecidePlaybackCommand(parsed, fileExists);
    if (d.Then == PlaybackStep::StartPlayback) {
      PlaybackState state;
      state.StartPlayback(parsed.Arg2, d.DeleteWhenDone, parsed.NotifyHandle);
      const PlaybackEnd end = state.StopPlayback();
      Check(end.EofWindow == parsed.NotifyHandle && !state.Playing());
    }
  }

  for (bool reportOpen : {false, true}) {
    const RequestDecision d = DecideRequest(text, reportOpen);
    if (d.Action == RequestAction::Ignore) {
      Check(d.Request.Kind.empty() && d.Request.Arg1.empty() && d.Request.Arg2.empty());
      continue;
    }
    if (d.Action == RequestAction::PlaybackCommand) {
      const PlaybackDecision p = DecidePlaybackCommand(d.Request, fileExists);
      Check(p.Then != PlaybackStep::StartPlayback || fileThere);
    }
  }

  ReadWindowHandle(text);
  Check(ReadWindowHandle(text) >= 0);
  return 0;
}

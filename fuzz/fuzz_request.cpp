// libFuzzer target: the lexicon service's request texts. The input is one
// request as the player sends it (its first byte also decides whether the
// playback file "exists"), and then, split at line ends, a run of requests
// handed to one service over in-memory files, classic and web alternately.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "lexicon/testing/ServiceFakes.h"
#include "lexicon/LexiconRequest.h"
#include "lexicon/LexiconService.h"
#include "lexicon/Playback.h"

using namespace qrvl::lexicon;
using qrvl::fuzz::Check;

namespace {

void CheckParsing(std::string_view text, bool fileThere) {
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
  Check(ReadWindowHandle(text) >= 0);
}

// One request to the service: at most one reply, never an empty one; an
// ignored request changes no file; over the web no reply names a file.
void CheckServed(test::ServiceWorld& world, std::string_view text, RequestOrigin origin) {
  const bool ignored = DecideRequest(text, world.service.Session().IsReportOpen()).Action == RequestAction::Ignore;
  const auto filesBefore = world.disk.Files;
  int replies = 0;
  const ServiceResult<> outcome = world.service.Handle(text, origin, [&](std::string_view reply) {
    ++replies;
    Check(!reply.empty());
    Check(origin == RequestOrigin::Classic || !reply.starts_with(test::kTempFolder));
  });
  Check(replies <= 1);
  if (ignored) Check(replies == 0 && !outcome.Failed() && world.disk.Files == filesBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckParsing(text, size > 0 && (data[0] & 1) != 0);

  test::ServiceWorld world({{"huis", {"the house", "het huis", "la maison"}, "A,B", "mp3", "sound"},
                            {"boom", {"tree", "", ""}, "", "wav", ""}});
  world.disk.Files["C:\\result.txt"] = {'r'};
  size_t at = 0;
  for (int n = 0; at <= text.size() && n < 8; ++n) {
    const size_t end = std::min(text.find('\n', at), text.size());
    CheckServed(world, text.substr(at, end - at), n % 2 == 0 ? RequestOrigin::Classic : RequestOrigin::Web);
    at = end + 1;
  }
  return 0;
}

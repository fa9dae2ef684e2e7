/*
 * Drives LexiconService through a ServiceWorld of fakes: a lexicon table, an in-memory disk, a
 * temp-file fake, an event log and a clock that the tests set by hand. Requests go in as text with
 * a classic or web origin. The world records every reply, playback end and pause as a string, so a
 * test can compare, in order, what one request caused. Other tests call the service's direct
 * methods for media names, result uploads, saved reports and web liveness. They then look at the
 * fake disk to see which files remain after success or failure.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lexicon/testing/ServiceFakes.h"
#include "lexicon/LexiconService.h"
#include "zip/ZipReader.h"

using namespace qrvl;
using namespace qrvl::lexicon;
using namespace qrvl::lexicon::test;
using std::chrono::milliseconds;

namespace {

constexpr auto kClassic = RequestOrigin::Classic;
constexpr auto kWeb = RequestOrigin::Web;
// The explicit length of 10 keeps the zero byte after \x03; built from the literal alone, the
// string would end there.
const std::string kSound("ID3\x03\x00sound", 10);
// The disk path of the report archive the service keeps in the temp folder; a classic "V" request
// replies with exactly this path.
const std::string kServiceArchive = kTempFolder + "~tempo0.QRVL_REP";

// "huis" has three translations, a type and kSound as its memo. "boom" has the type wav but an
// empty memo, which lets a test see an empty media file written with no reply.
const std::vector<TableEntry>& Lexicon() {
  static const std::vector<TableEntry> entries = {
      {"huis", {"the house", "het huis", "la maison"}, "A,B", "mp3", kSound},
      {"boom", {"tree", "", ""}, "Q", "wav", ""},  // a type, but no memo
  };
  return entries;
}

// Turns text into the byte vectors used for fake disk files and for uploads.
std::vector<uint8_t> ServiceBytes(std::string_view s) { return {s.begin(), s.end()}; }

// The file behind a media name, none when the service answers NotFound.
std::optional<std::string> Media(const LexiconService& service, std::string_view name) {
  // Anything not Ok gives nullopt; a Failed status also fails the test, so only a NotFound is
  // treated as a plain absence.
  const ServiceResult<std::string> file = service.MediaFile(name);
  EXPECT_NE(file.Status, ServiceStatus::Failed);
  if (!file.Ok()) return std::nullopt;
  return file.Value;
}

// The report's entries, none when the service answers NotFound.
std::optional<std::vector<ReportEntryInfo>> Listing(const LexiconService& service) {
  // Moves the listing out of the result. As in Media, a Failed status fails the test while
  // NotFound gives nullopt.
  ServiceResult<std::vector<ReportEntryInfo>> listed = service.ListReportEntries();
  EXPECT_NE(listed.Status, ServiceStatus::Failed);
  if (!listed.Ok()) return std::nullopt;
  return std::move(listed.Value);
}

// One request, its origin, and every event it is expected to cause.
struct Step {
  std::string Request;
  RequestOrigin Origin;
  std::vector<std::string> Events;  // replies and notices, in order
};

// After each send, all events gathered since the previous step are taken, so an EOF sent after a
// reply must be listed with the request that caused it. A Failed send fails the test even when the
// expected list is empty.
void RunSteps(ServiceWorld& world, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    EXPECT_FALSE(world.Send(step.Request, step.Origin).Failed()) << step.Request;
    EXPECT_EQ(world.TakeEvents(), step.Events) << step.Request << (step.Origin == kWeb ? " (web)" : "");
  }
}

}  // namespace

TEST(LexiconServiceDispatch, RequestsGetTheClassicReplies) {
  ServiceWorld world(Lexicon());
  const std::string file = kTempFolder + "~tempo0.mp3";
  // In the "T" reply, 9, 8 and 9 are the lengths of "the house", "het huis" and "la maison",
  // followed by the type and then the translations run together. A refused request gets "*", and a
  // malformed one gets nothing. A classic "I" needs a window handle in Rest, here 77. Removing
  // "HUIS\tHOUSE" clears "huis\thouse", after which the empty list answers "*". STOP replies
  // nothing but sends EOF to 12, the notify handle of the START.
  RunSteps(world, {
                      // malformed or too short: nothing at all
                      {"abcd", kClassic, {}},
                      {"0\tT\t\thuis", kClassic, {}},
                      {"-1\tT\tA\thuis", kClassic, {}},
                      {"0\tT\tA\thuis", kClassic, {"reply 9\t8\t9\tmp3\tthe househet huisla maison"}},
                      {"0\tt\tZ\thuis", kClassic, {"reply *"}},
                      {"0\tTT\tA\thuis", kClassic, {"reply *"}},
                      {"0\tX\ta\tb", kClassic, {"reply *"}},
                      // no report open yet
                      {"0\tR\ta\tb", kClassic, {"reply *"}},
                      {"0\tV\ta\tb", kClassic, {"reply *"}},
                      {"0\tI\tk1\tk2", kClassic, {"reply *"}},  // no client window
                      {"0\tI\tk1\tk2\t77", kClassic, {"reply OK"}},
                      {"0\tR\thuis\thouse", kClassic, {"reply OK"}},
                      {"0\tL\tx\tx", kClassic, {"reply \"huis\thouse\""}},
                      {"0\t-\tHUIS\tHOUSE", kClassic, {"reply OK"}},
                      {"0\tL\tx\tx", kClassic, {"reply *"}},
                      {"0\tV\tx\tx", kClassic, {"reply " + kServiceArchive}},
                      {"0\tS\tex\tC:\\missing.txt", kClassic, {"reply *"}},
                      {"0\tM\tB\thuis", kClassic, {"reply " + file}},
                      {"0\tM\tB\tnothing", kClassic, {"reply *"}},
                      {"0\t3\tPROGRESS_SUPPORTED\tx", kClassic, {"reply OK"}},
                      {"0\t3\t pause \tx", kClassic, {"reply OK"}},
                      {"0\t3\tSET_OFFSET=1-2\tx", kClassic, {}},
                      {"0\t3\tSTART\tC:\\nowhere.mp3", kClassic, {"reply *"}},
                      {"12\t3\tSTART\t" + file, kClassic, {"reply OK"}},
                      {"0\t3\tSTOP\tx", kClassic, {"EOF to 12"}},
                  });
  // The classic media file holds the memo bytes as they are, and the handle given with "I" is kept
  // as the client window.
  EXPECT_EQ(world.File(file), kSound);
  EXPECT_EQ(world.service.ClientWindowHandle(), 77);
}

// Over the web, disk paths are neither sent nor taken. "V" answers /api/report and "M" answers a
// /media/ address, while "S" and "C" refuse the archive's disk path. START takes only /media/
// names the service gave out, also with the tilde written as %7e. The second START ends the first
// playback after its own reply, and the first one's DO_DELETE removes its file.
TEST(LexiconServiceDispatch, OverTheWebPathsDoNotTravel) {
  ServiceWorld world(Lexicon());
  RunSteps(world, {
                      {"0\tV\tx\tx", kWeb, {"reply *"}},
                      {"0\tI\tk1\tk2", kWeb, {"reply OK"}},  // no client window needed
                      {"0\tV\tx\tx", kWeb, {"reply /api/report"}},
                      {"0\tS\tex\t" + kServiceArchive, kWeb, {"reply *"}},
                      {"0\tC\t" + kServiceArchive + "\t5", kWeb, {"reply *"}},
                      {"0\tM\tB\thuis", kWeb, {"reply /media/~qweb0.mp3"}},
                      {"0\tT\tA\thuis", kWeb, {"reply 9\t8\t9\tmp3\tthe househet huisla maison"}},
                      // "3" takes only the service's own media addresses
                      {"0\t3\tSTART\t" + kTempFolder + "~qweb0.mp3", kWeb, {"reply *"}},
                      {"0\t3\tSTART\t/media/~qweb9.mp3", kWeb, {"reply *"}},
                      {"0\t3\tSTART\t/media/%7eqweb0.mp3\tDO_DELETE", kWeb, {"reply OK"}},
                      {"0\t3\tSTART\t/media/~qweb0.mp3",
                       kWeb,
                       {"reply OK", "EOF to web /media/~qweb0.mp3"}},  // the first one's file is gone now
                  });
  // Deleting the played file also makes the service forget the name, so Media no longer finds it.
  EXPECT_EQ(world.File(kTempFolder + "~qweb0.mp3"), "(none)");
  EXPECT_EQ(Media(world.service, "~qweb0.mp3"), std::nullopt);
  // A web "I" needs no window handle and sets none, so the client window stays 0.
  EXPECT_EQ(world.service.ClientWindowHandle(), 0);
  EXPECT_TRUE(world.service.Session().IsReportOpen());
}

TEST(LexiconServiceDispatch, MediaFilesAreWrittenAndKnownByName) {
  ServiceWorld world(Lexicon());
  // Web media are named ~qweb plus a counter from 0 and are served under /media/. Media maps the
  // bare name back to the temp-folder path.
  EXPECT_EQ(world.service.Ask("0\tM\tA\thuis", kWeb).Value, "/media/~qweb0.mp3");
  EXPECT_EQ(Media(world.service, "~qweb0.mp3"), kTempFolder + "~qweb0.mp3");
  EXPECT_EQ(world.File(kTempFolder + "~qweb0.mp3"), kSound);
  // An empty memo: an empty file, and no reply at all.
  EXPECT_EQ(world.service.Ask("0\tM\tQ\tboom", kClassic).Value, std::nullopt);
  // The classic file is named ~tempo, apart from the web names, and an empty memo still leaves a
  // file of zero bytes.
  EXPECT_EQ(world.File(kTempFolder + "~tempo0.wav"), "");
  // Only the exact names handed out are served. Empty, never-issued, relative, backslashed and
  // upper-case names all give NotFound.
  for (const char* name : {"", "~qweb7.mp3", "..", "Quorvel\\~qweb0.mp3", "~QWEB0.MP3"})
    EXPECT_EQ(Media(world.service, name), std::nullopt) << name;
  // A write that fails leaves no part of a sound behind.
  world.temp.FailWrites = true;
  EXPECT_EQ(world.service.Ask("0\tM\tA\thuis", kClassic).Value, "*");
  EXPECT_EQ(world.File(kTempFolder + "~tempo0.mp3"), "(none)");
  world.temp.FailWrites = false;
  // With the table missing, both the media and the text lookups answer "*" rather than nothing.
  world.table.Missing = true;
  EXPECT_EQ(world.service.Ask("0\tM\tA\thuis", kClassic).Value, "*");
  EXPECT_EQ(world.service.Ask("0\tT\tA\thuis", kClassic).Value, "*");
}

TEST(LexiconServiceDispatch, WebMediaTakeNamesOfTheirOwnWithoutGoingOverTheRunsOwn) {
  ServiceWorld world(Lexicon());
  // Another run's web media, and the classic player's, are passed over.
  world.disk.Files[kTempFolder + "~qweb0.mp3"] = ServiceBytes("older run");
  world.disk.Files[kTempFolder + "~tempo0.mp3"] = ServiceBytes("classic");
  EXPECT_EQ(world.service.Ask("0\tM\tA\thuis", kWeb).Value, "/media/~qweb1.mp3");
  EXPECT_EQ(world.service.Ask("0\tM\tA\thuis", kClassic).Value, kTempFolder + "~tempo1.mp3");
  // ~qweb0 and ~qweb1 are already known to this run, so choosing ~qweb2 costs a single Exists call
  // rather than one for each earlier number.
  const size_t asked = world.temp.ExistsCalls;
  EXPECT_EQ(world.service.Ask("0\tM\tA\thuis", kWeb).Value, "/media/~qweb2.mp3");
  EXPECT_EQ(world.temp.ExistsCalls - asked, 1U) << "the run's own names are not asked about again";
  EXPECT_EQ(world.File(kTempFolder + "~qweb0.mp3"), "older run");
  EXPECT_EQ(world.File(kTempFolder + "~tempo0.mp3"), "classic");
}

TEST(LexiconServiceDispatch, OnlyTheNewestMediaNamesAreRemembered) {
  ServiceWorld world(Lexicon());
  // kRememberedMediaFiles + 1 asks issue ~qweb0 up to ~qweb<kRememberedMediaFiles>. The oldest is
  // then no longer served, while the second and the newest still are.
  for (size_t i = 0; i <= kRememberedMediaFiles; ++i) ASSERT_TRUE(world.service.Ask("0\tM\tA\thuis", kWeb).Value);
  EXPECT_EQ(Media(world.service, "~qweb0.mp3"), std::nullopt);
  EXPECT_TRUE(Media(world.service, "~qweb1.mp3"));
  EXPECT_TRUE(Media(world.service, "~qweb" + std::to_string(kRememberedMediaFiles) + ".mp3"));
}

TEST(LexiconServiceDispatch, PlaybackEndsAfterTheReplyAndDeletesOnlyThePlayersFiles) {
  ServiceWorld world(Lexicon());
  const std::string media = kTempFolder + "~tempo0.mp3";
  const std::string outside = "D:\\Course\\huis.mp3";
  world.disk.Files[outside] = ServiceBytes("x");
  ASSERT_EQ(world.service.Ask("0\tM\tA\thuis", kClassic).Value, media);
  // DO_DELETE is recognised regardless of case and surrounding blanks, and so is the kind "start".
  // Each START ends the previous playback only after its own reply. Only the service's own media
  // file is deleted, never the course file outside it. A STOP with nothing playing sends nothing.
  RunSteps(world, {
                      {"5\t3\tSTART\t" + media + "\t do_delete ", kClassic, {"reply OK"}},
                      // the reply first, then the end of the previous playback
                      {"6\t3\tstart\t" + outside + "\tDO_DELETE", kClassic, {"reply OK", "EOF to 5"}},
                      {"0\t3\tSTOP\tx", kClassic, {"EOF to 6"}},
                      {"0\t3\tSTOP\tx", kClassic, {}},
                  });
  EXPECT_EQ(world.File(media), "(none)");
  EXPECT_EQ(world.File(outside), "x");
  // A file the player still holds is tried again after pauses, then given up.
  ASSERT_EQ(world.service.Ask("0\tM\tA\thuis", kClassic).Value, media);
  // With two failed deletes, each failure is followed by a 250 ms pause before a later attempt
  // removes the file.
  world.temp.DeleteFailures = 2;
  RunSteps(world, {{"5\t3\tSTART\t" + media + "\tDO_DELETE", kClassic, {"reply OK"}},
                   {"0\t3\tSTOP\tx", kClassic, {"EOF to 5", "pause 250", "pause 250"}}});
  EXPECT_EQ(world.File(media), "(none)");
  ASSERT_EQ(world.service.Ask("0\tM\tA\thuis", kWeb).Value, "/media/~qweb0.mp3");
  // When every attempt fails, the file is kept and its name is still served. The classic STOP here
  // ends the web playback, so one playback serves both origins.
  world.temp.DeleteFailures = kDeleteAttempts;
  RunSteps(world, {{"5\t3\tSTART\t/media/~qweb0.mp3\tDO_DELETE", kWeb, {"reply OK"}},
                   {"0\t3\tSTOP\tx",
                    kClassic,
                    {"EOF to web /media/~qweb0.mp3", "pause 250", "pause 250", "pause 250", "pause 250"}}});
  const std::string webMedia = kTempFolder + "~qweb0.mp3";
  EXPECT_EQ(world.File(webMedia), kSound);
  EXPECT_EQ(Media(world.service, "~qweb0.mp3"), webMedia);  // still there, still served
  // Closing the starter ends a pending playback the same way.
  RunSteps(world, {{"9\t3\tSTART\t" + outside, kClassic, {"reply OK"}}});
  // StopPlayback ends the pending playback without any request, so its EOF is taken from the log
  // directly.
  world.service.StopPlayback();
  EXPECT_EQ(world.TakeEvents(), std::vector<std::string>{"EOF to 9"});
}

// While a reply is delivered the player may ask again; the nested request
// sees the outer one's work done, and the outer one's follow-up comes after.
TEST(LexiconServiceDispatch, NestedRequestsDuringAReply) {
  ServiceWorld world(Lexicon());
  ASSERT_EQ(world.service.Ask("0\tI\tk1\tk2\t77", kClassic).Value, "OK");
  std::vector<std::string> nested;
  // nest builds a reply callback. The callback logs the reply and, on its first call only, sends
  // another request from inside the delivery, recording that request and its answer in nested.
  const auto nest = [&](std::string request) {
    return [&, request](std::string_view reply) {
      world.log.Events.push_back("reply " + std::string(reply));
      if (!nested.empty()) return;  // once
      nested.push_back(request);
      const ServiceReply inner = world.service.Ask(request, kClassic);
      nested.push_back(inner.Value.value_or("(none)"));
    };
  };
  // The nested L already lists "a\tb", so the R's entry is stored before its reply goes out.
  EXPECT_FALSE(world.service.Handle("0\tR\ta\tb", kClassic, nest("0\tL\tx\tx")).Failed());
  EXPECT_EQ(nested, (std::vector<std::string>{"0\tL\tx\tx", "\"a\tb\""}));

  nested.clear();
  world.disk.Files["C:\\a.mp3"] = ServiceBytes("a");
  world.TakeEvents();
  // Both starts play C:\\a.mp3. The START for handle 2 runs inside the delivery of the reply to
  // handle 1.
  EXPECT_FALSE(world.service.Handle("1\t3\tSTART\tC:\\a.mp3", kClassic, nest("2\t3\tSTART\tC:\\a.mp3")).Failed());
  // The nested playback started while the outer reply went out, and the
  // outer START then ended it: its window gets "EOF".
  EXPECT_EQ(world.TakeEvents(), (std::vector<std::string>{"reply OK", "EOF to 2"}));
  // The outer playback for handle 1 is still running. STOP ends it and replies nothing.
  EXPECT_EQ(world.service.Ask("0\t3\tSTOP\tx", kClassic).Value, std::nullopt);
  EXPECT_EQ(world.TakeEvents(), std::vector<std::string>{"EOF to 1"});
}

TEST(LexiconServiceDispatch, AFailureToWriteTheReportIsNoReply) {
  ServiceWorld world(Lexicon());
  world.disk.FailAt = 1;  // creating the new archive
  // A failed disk step makes the send Failed, and no reply of any kind is given, not even "*".
  EXPECT_TRUE(world.Send("0\tI\tk1\tk2\t77").Failed());
  EXPECT_TRUE(world.TakeEvents().empty());
  // FailAt one past the steps already taken fails the very next step, here creating the archive
  // again. The web ask gets no value and a Failure text naming the cause.
  world.disk.FailAt = world.disk.Steps + 1;
  const ServiceReply web = world.service.Ask("0\tI\tk1\tk2", kWeb);
  EXPECT_EQ(web.Value, std::nullopt);
  EXPECT_NE(web.Failure.find("Cannot create the report archive"), std::string::npos) << web.Failure;
}

TEST(LexiconServiceDispatch, ResultBytesAreStoredAndReadBack) {
  ServiceWorld world(Lexicon());
  // With no report open, storing answers "*", and both listing and reading an entry give NotFound.
  EXPECT_EQ(world.service.StoreResultBytes("ex1", ServiceBytes("early")).Value, "*");  // no report yet
  EXPECT_EQ(Listing(world.service), std::nullopt);
  EXPECT_EQ(world.service.ReadReportEntry("rehearsal.txt", [](auto) { return true; }).Status, ServiceStatus::NotFound);

  ASSERT_EQ(world.service.Ask("0\tI\tk1\tk2", kWeb).Value, "OK");
  EXPECT_EQ(world.service.StoreResultBytes("", ServiceBytes("x")).Value, "*");
  // A second store under the same name adds an entry rather than replacing the first, so with
  // rehearsal.txt the listing holds three.
  EXPECT_EQ(world.service.StoreResultBytes("ex1", ServiceBytes("first")).Value, "OK");
  EXPECT_EQ(world.service.StoreResultBytes("ex1", ServiceBytes("second try")).Value, "OK");
  std::vector<ReportEntryInfo> entries = Listing(world.service).value_or(std::vector<ReportEntryInfo>{});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Name, "rehearsal.txt");
  std::string read;
  for (const ReportEntryInfo& e : entries) {
    if (e.Name == "rehearsal.txt") continue;
    std::string data;
    // The entry arrives in pieces through the callback, and the pieces put together must match the
    // Size from the listing.
    EXPECT_EQ(world.service
                  .ReadReportEntry(e.Name,
                                   [&](std::span<const uint8_t> piece) {
                                     data.append(piece.begin(), piece.end());
                                     return true;
                                   })
                  .Status,
              ServiceStatus::Done);
    EXPECT_EQ(data.size(), e.Size) << e.Name;
    read += data + ";";
  }
  EXPECT_EQ(read, "first;second try;");
  EXPECT_EQ(world.service.ReadReportEntry("ex9", [](auto) { return true; }).Status, ServiceStatus::NotFound);
  // A callback returning false makes the read Failed, with the EntryDamaged text as its Failure.
  const ServiceResult<> damaged = world.service.ReadReportEntry(entries[1].Name, [](auto) { return false; });
  EXPECT_EQ(damaged.Status, ServiceStatus::Failed);
  EXPECT_EQ(damaged.Failure, ReportErrorText(ReportError::EntryDamaged));
  // Only the archive is left on the disk: the uploads are gone.
  EXPECT_EQ(world.disk.Files.size(), 1u);

  // A store that fails is "*", keeps what was there, and leaves no upload.
  world.disk.FailAt = world.disk.Steps + 2;
  // FailAt = Steps + 2 lets one step of this store pass and fails the second.
  EXPECT_EQ(world.service.StoreResultBytes("ex2", ServiceBytes("lost?")).Value, "*");
  const auto listed = Listing(world.service);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 3u);
  EXPECT_EQ(world.disk.Files.size(), 1u);
}

TEST(LexiconServiceDispatch, ASavedReportGoesOnFromItsBytes) {
  std::vector<uint8_t> saved;
  {
    ServiceWorld first(Lexicon());
    ASSERT_EQ(first.service.Ask("0\tI\tpupil\tlesson\t77", kClassic).Value, "OK");
    ASSERT_EQ(first.service.Ask("0\tR\ta\tb", kClassic).Value, "OK");
    ASSERT_EQ(first.service.StoreResultBytes("ex1", ServiceBytes("done")).Value, "OK");
    // The archive bytes are copied out before the first world goes away, to stand for a saved
    // report file.
    saved = first.disk.Files.at(kServiceArchive);
  }
  ServiceWorld world(Lexicon());
  // Bytes that do not make a report answer "*" and leave the fake disk empty.
  EXPECT_EQ(world.service.ContinueFromBytes(ServiceBytes("not a report")).Value, "*");
  EXPECT_EQ(world.disk.Files.size(), 0u);  // neither the upload nor a copy stays
  const ServiceReply r = world.service.ContinueFromBytes(saved);
  EXPECT_EQ(r.Value, "OK");
  EXPECT_EQ(world.service.Session().Key1(), "pupil");
  EXPECT_EQ(world.service.Session().Key2(), "lesson");
  // The continued report brings back its keys, its rehearsal list and its one stored result, which
  // with rehearsal.txt makes two entries.
  EXPECT_EQ(world.service.Ask("0\tL\tx\tx", kWeb).Value, "\"a\tb\"");
  const auto listed = Listing(world.service);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 2u);
  EXPECT_EQ(world.disk.Files.size(), 1u);  // the copy; the upload is gone
}

// The classic player and a web page on one report, in turns.
TEST(LexiconServiceDispatch, ClassicAndWebClientsShareOneReport) {
  ServiceWorld world(Lexicon());
  // The web "I" with the same keys joins the report the classic one opened. Entries from both
  // origins go into one list in the order they arrived.
  RunSteps(world, {
                      {"0\tI\tk1\tk2\t77", kClassic, {"reply OK"}},
                      {"0\tI\tk1\tk2", kWeb, {"reply OK"}},  // the same keys: the same report
                      {"0\tR\tweb\tone", kWeb, {"reply OK"}},
                      {"0\tR\tclassic\ttwo", kClassic, {"reply OK"}},
                      {"0\tL\tx\tx", kWeb, {"reply \"web\tone\",\"classic\ttwo\""}},
                      {"0\tV\tx\tx", kClassic, {"reply " + kServiceArchive}},
                  });
  EXPECT_EQ(world.service.StoreResultBytes("web", ServiceBytes("w")).Value, "OK");
  world.disk.Files["C:\\r.txt"] = ServiceBytes("c");
  RunSteps(world, {{"0\tS\tclassic\tC:\\r.txt", kClassic, {"reply OK"}}});
  EXPECT_EQ(world.service.ClientWindowHandle(), 77);  // the web "I" left the classic window
  const std::vector<ReportEntryInfo> entries = Listing(world.service).value_or(std::vector<ReportEntryInfo>{});
  ASSERT_EQ(entries.size(), 3u);
  // The archive on the disk is one a zip reader takes.
  const std::vector<uint8_t>& archive = world.disk.Files.at(kServiceArchive);
  zip::ZipReader reader;
  ASSERT_EQ(reader.Open(archive), zip::ZipError::None);
  std::vector<uint8_t> list;
  // The rehearsal list is stored under kReportPassword as one tab-separated pair per line, each
  // ending in CR LF. The archive comment holds the two keys joined by a tab.
  ASSERT_EQ(reader.Extract("rehearsal.txt", list, kReportPassword), zip::ZipError::None);
  EXPECT_EQ(std::string(list.begin(), list.end()), "web\tone\r\nclassic\ttwo\r\n");
  EXPECT_EQ(reader.Comment(), "k1\tk2");
}

TEST(LexiconServiceDispatch, TheWebClientIsAliveForTenSecondsAfterItsLastRequest) {
  ServiceWorld world(Lexicon());
  LexiconService& s = world.service;
  EXPECT_FALSE(s.IsWebClientAlive());
  ASSERT_EQ(s.Ask("0\tT\tA\thuis", kClassic).Value.has_value(), true);
  // Only web requests count. The client stays alive up to and including 10000 ms after the last
  // one, so at 10001 ms it is not.
  EXPECT_FALSE(s.IsWebClientAlive());  // the classic player does not count here
  const auto start = world.log.Clock;
  struct Case {
    milliseconds after;
    bool alive;
  };
  ASSERT_TRUE(s.Ask("0\tT\tA\thuis", kWeb).Value);
  for (const Case c : {Case{milliseconds(0), true}, Case{milliseconds(9999), true}, Case{milliseconds(10000), true},
                       Case{milliseconds(10001), false}}) {
    world.log.Clock = start + c.after;
    EXPECT_EQ(s.IsWebClientAlive(), c.alive) << c.after.count();
  }
  // An open event stream keeps it alive however long; after it closes, the
  // ten seconds count from then.
  s.WebEventStreamOpened();
  world.log.Clock += std::chrono::minutes(5);
  EXPECT_TRUE(s.IsWebClientAlive());
  // Closed at time t, the client is alive at t plus 10 s and not alive 1 ms later.
  s.WebEventStreamClosed();
  world.log.Clock += std::chrono::seconds(10);
  EXPECT_TRUE(s.IsWebClientAlive());
  world.log.Clock += milliseconds(1);
  EXPECT_FALSE(s.IsWebClientAlive());
  s.WebEventStreamClosed();  // one close too many does not make a stream count
  // After the surplus close, this open and close must leave no stream counted, so 11 seconds later
  // the client is not alive.
  s.WebEventStreamOpened();
  s.WebEventStreamClosed();
  world.log.Clock += std::chrono::seconds(11);
  EXPECT_FALSE(s.IsWebClientAlive());
}

/*
 * Tests the inspector on a report written by the starter's own session code, and on copies damaged
 * in known ways: cut short, a byte flipped, the comment changed, entries added, removed or
 * repeated. Sample() builds the sound report once. Edited changes it through ZipEdit as the
 * starter would, and WithExtraEntries rebuilds it with ZipWriter to make what no edit can. Each
 * damage case checks the archive state, how many entries read, that the expected problem fragments
 * appear, and that every readable entry holds the sound sample's data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "ReportInspection.h"
#include "ReportListing.h"
#include "ReportRules.h"
#include "SampleReports.h"
#include "bytes/ByteReader.h"
#include "text/Hex.h"
#include "zip/Crc32.h"
#include "zip/ZipEdit.h"
#include "zip/ZipWriter.h"

using namespace qrvl;
using namespace qrvl::reportinspector;
using namespace qrvl::reportinspector::test;

namespace {

using Bytes = std::vector<uint8_t>;
// The password the sample is encrypted with; the wrong-password case uses a different one.
const std::string kPassword(lexicon::kReportPassword);

Bytes Of(std::string_view s) { return {s.begin(), s.end()}; }

// Built once and kept. Every offset helper below measures this one byte sequence, which
// SampleRandom keeps the same on every run.
const Bytes& Sample() {
  static const Bytes bytes = MakeSampleReport();
  return bytes;
}

// EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
// value. A failed open is recorded and the reader is still returned.
zip::ZipReader Reader(const Bytes& bytes) {
  zip::ZipReader reader;
  EXPECT_EQ(reader.Open(bytes), zip::ZipError::None);
  return reader;
}

// The sample changed as the starter's own archive edit would change it.
Bytes Edited(const std::function<void(zip::ZipEdit&)>& change) {
  zip::ZipEdit edit;
  change(edit);
  Bytes out;
  // Passing SampleRandom keeps the edited archive's bytes the same on every run.
  EXPECT_EQ(edit.Apply(Sample(), out, SampleRandom), zip::ZipError::None);
  return out;
}

zip::EntryOptions Encrypted() {
  zip::EntryOptions o;
  o.Password = kPassword;
  return o;
}

// The sample's entries copied as they are, then `extra` names added: what no
// edit of ours can make (names with folders, a name twice).
Bytes WithExtraEntries(const std::vector<std::string>& extra, bool copyFirstAgain = false) {
  // The foreign-entries case expects all six entries to read, so the copied entries must still
  // decrypt with the sample's password.
  const zip::ZipReader reader = Reader(Sample());
  zip::ZipWriter writer(SampleRandom);
  for (size_t i = 0; i < reader.Entries().size(); ++i) EXPECT_EQ(writer.AddRawEntry(reader, i), zip::ZipError::None);
  if (copyFirstAgain) {
    // Index 1 is "ex1_100000", because the session wrote rehearsal.txt before any result; the
    // a-name-twice case expects that name.
    EXPECT_EQ(writer.AddRawEntry(reader, 1), zip::ZipError::None);
  }
  for (const std::string& name : extra)
    EXPECT_EQ(writer.AddEntry(name, Of("foreign"), Encrypted()), zip::ZipError::None);
  // The comment is copied so the keys stay sound and only the entry problems show.
  EXPECT_EQ(writer.SetComment(reader.Comment()), zip::ZipError::None);
  return writer.Finish();
}

// Where a named entry's local header starts in the sample; the damage cases cut or flip bytes
// relative to it. Find's result is used as an index unchecked, so the name must be in the sample.
size_t LocalOffset(const std::string& name) {
  const zip::ZipReader reader = Reader(Sample());
  return reader.Entries()[static_cast<size_t>(reader.Find(name))].LocalHeaderOffset;
}

// The end record is 22 fixed bytes followed by the comment, here "learner 7\tcourse A" from the
// default keys. By the zip format, the field at offset 16 holds where the central directory
// starts. Other keys in the sample would move it.
size_t CentralOffset() {
  const Bytes& b = Sample();
  const size_t end = b.size() - 22 - std::string("learner 7\tcourse A").size();
  return bytes::ReadLe32(b, end + 16);
}

// Counts entries that decrypted and matched their CRC, which is what the case table's readable
// column holds.
size_t Readable(const ReportInspection& r) {
  size_t n = 0;
  for (const InspectedEntry& e : r.Entries) n += e.Error == zip::ZipError::None;
  return n;
}

// One string lets each expected fragment be searched for across all the problems at once.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The CRC as eight hex digits, the way the listing prints it.
std::string Crc(std::string_view data) { return text::Hex(zip::Crc32(Of(data)), 8); }

}  // namespace

// Compares the whole listing text, so any change of wording, spacing or order in FormatListing
// shows up here. The sample holds four entries: rehearsal.txt and three result files.
TEST(ReportInspector, ASoundReportIsListedWithKeysRehearsalListAndResultsByBase) {
  const ReportInspection r = InspectReport(Sample(), kPassword);
  ASSERT_EQ(r.State, ArchiveState::Whole);
  const ReportContents c = SortEntries(r);
  EXPECT_EQ(VerifyReport(r, c), std::vector<std::string>{});
  const std::string lesson = SampleReportSpec().Results[2].Content;
  const std::string expected = "archive: " + std::to_string(Sample().size()) +
                               " bytes, 4 entries\n"
                               "keys: \"learner 7\" and \"course A\"\n"
                               "rehearsal list: 2 entries\n"
                               "  huis | house\n"
                               "  kat | cat\n"
                               "result files: 3 files in 2 bases\n"
                               "  ex1: 2 files\n"
                               "    ex1_100000  12 bytes  CRC " +
                               Crc("first result") +
                               "  ok\n"
                               "    ex1_100001  13 bytes  CRC " +
                               Crc("second result") +
                               "  ok\n"
                               "  les_2: 1 file\n"
                               "    les_2_100000  " +
                               std::to_string(lesson.size()) + " bytes  CRC " + Crc(lesson) + "  ok\n";
  EXPECT_EQ(FormatListing(r, c), expected);
  // The stored data comes out as it went in.
  ASSERT_EQ(c.Bases.size(), 2u);
  // Bases are ordered by name, so Bases[0] is "ex1" and its Entries[1] is ex1_100001.
  EXPECT_EQ(c.Bases[0].Entries[1]->Data, Of("second result"));
}

TEST(ReportInspector, DamagedCopiesNameWhatIsWrongAndKeepWhatCanBeRead) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    std::string password;
    ArchiveState state;
    size_t readable;                    // entries that decrypt and match their CRC
    std::vector<std::string> problems;  // each a part of one problem
  };
  // Keeps the first `length` bytes, as a copy stopped early would.
  const auto cut = [](size_t length) {
    return [length] { return Bytes(Sample().begin(), Sample().begin() + static_cast<std::ptrdiff_t>(length)); };
  };
  // XOR with the nonzero 0x5A changes the byte whatever its value.
  const auto flipped = [](size_t at) {
    return [at] {
      Bytes b = Sample();
      b[at] ^= 0x5A;
      return b;
    };
  };
  const size_t lesson = LocalOffset("les_2_100000");
  const size_t second = LocalOffset("ex1_100001");
  // In the flipped-data case, 30 is the fixed local header size and 10 the length of "ex1_100001",
  // so the flip lands 20 bytes past that name and only this entry fails, leaving three readable. A
  // cut at lesson+60 falls inside the last entry's record.
  const Case cases[] = {
      {"cut off inside the last entry",
       cut(lesson + 60),
       kPassword,
       ArchiveState::Recovered,
       3,
       {"the archive is cut off: it ends at byte " + std::to_string(lesson + 60) + " inside the record at byte " +
            std::to_string(lesson),
        "entry \"les_2_100000\": cut off", "the report keys are unknown"}},
      {"cut off inside the directory",
       cut(CentralOffset() + 10),
       kPassword,
       ArchiveState::Recovered,
       4,
       {"the archive's end record is missing (cut off?)", "the report keys are unknown"}},
      {"a byte flipped in a result's data",
       flipped(second + 30 + 10 + 20),
       kPassword,
       ArchiveState::Whole,
       3,
       {"entry \"ex1_100001\": "}},
      {"a byte flipped in the directory",
       flipped(CentralOffset()),
       kPassword,
       ArchiveState::Recovered,
       4,
       {"the archive's directory is damaged (the archive is damaged or not a zip archive)",
        "are no zip record and are passed over"}},
      {"the wrong password",
       [] { return Sample(); },
       "Tolvik_37",
       ArchiveState::Whole,
       0,
       {"no entry decrypts with the password: is it the right one?"}},
      {"no comment",
       [] { return Edited([](zip::ZipEdit& e) { e.SetComment(""); }); },
       kPassword,
       ArchiveState::Whole,
       4,
       {"the archive has no comment: the report keys are missing"}},
      {"a comment without TAB",
       [] { return Edited([](zip::ZipEdit& e) { e.SetComment("learner 7"); }); },
       kPassword,
       ArchiveState::Whole,
       4,
       {"the comment \"learner 7\" holds no TAB"}},
      {"an empty second key",
       [] { return Edited([](zip::ZipEdit& e) { e.SetComment("learner 7\t"); }); },
       kPassword,
       ArchiveState::Whole,
       4,
       {"the comment's second report key is empty"}},
      {"foreign entries",
       [] {
         // "../evil_100000" has a folder part, so ParseResultEntryName refuses it and it counts as
         // foreign, not as a result of some base.
         return WithExtraEntries({"notes.txt", "../evil_100000"});
       },
       kPassword,
       ArchiveState::Whole,
       6,
       {"entry \"notes.txt\" is no report entry", "entry \"../evil_100000\" is no report entry"}},
      {"six results of one base",
       [] {
         // These four added to the two existing ex1 results make six, one over the limit of five;
         // all eight entries still read.
         return Edited([](zip::ZipEdit& e) {
           for (const char* n : {"ex1_100002", "ex1_100003", "ex1_100004", "ex1_100005"})
             e.Put(n, Of("more"), Encrypted());
         });
       },
       kPassword,
       ArchiveState::Whole,
       8,
       {"the base \"ex1\" holds 6 result files; the starter keeps at most 5"}},
      {"no rehearsal list",
       [] { return Edited([](zip::ZipEdit& e) { e.Remove("rehearsal.txt"); }); },
       kPassword,
       ArchiveState::Whole,
       3,
       {"the rehearsal list \"rehearsal.txt\" is missing"}},
      {"an entry not encrypted",
       [] { return Edited([](zip::ZipEdit& e) { e.Put("ex1_100002", Of("plain")); }); },
       kPassword,
       ArchiveState::Whole,
       5,
       {"entry \"ex1_100002\" is not encrypted"}},
      {"a name twice",
       [] { return WithExtraEntries({}, true); },
       kPassword,
       ArchiveState::Whole,
       5,
       {"entry \"ex1_100000\" occurs more than once"}},
      {"numbered below 100000",
       [] { return Edited([](zip::ZipEdit& e) { e.Put("ex1_99999", Of("x"), Encrypted()); }); },
       kPassword,
       ArchiveState::Whole,
       5,
       {"entry \"ex1_99999\" is not numbered as the starter numbers result files"}},
      {"no zip archive",
       [] { return Of("a text file, not a report"); },
       kPassword,
       ArchiveState::Unreadable,
       0,
       {"this is no zip archive"}},
      {"an empty file", [] { return Bytes{}; }, kPassword, ArchiveState::Unreadable, 0, {"this is no zip archive"}},
  };
  // Each case builds its bytes fresh, so no case sees another's damage.
  for (const Case& c : cases) {
    const Bytes bytes = c.make();
    const ReportInspection r = InspectReport(bytes, c.password);
    EXPECT_EQ(r.State, c.state) << c.what;
    EXPECT_EQ(Readable(r), c.readable) << c.what;
    // Problems are matched as substrings, so a case names only the fragments that matter and extra
    // sentences do not make it fail.
    const std::string problems = Joined(VerifyReport(r, SortEntries(r)));
    for (const std::string& p : c.problems)
      EXPECT_NE(problems.find(p), std::string::npos) << c.what << ": " << p << "\n" << problems;
    // What can be read is what was stored.
    const ReportInspection sound = InspectReport(Sample(), kPassword);
    for (const InspectedEntry& e : r.Entries) {
      if (e.Error != zip::ZipError::None) continue;
      for (const InspectedEntry& s : sound.Entries) {
        if (s.Entry.Name == e.Entry.Name) {
          EXPECT_EQ(e.Data, s.Data) << c.what << " " << e.Entry.Name;
        }
      }
    }
  }
}

// However short a copy is, it is never sound, and nothing read from it differs from what was stored.
TEST(ReportInspector, EveryCutOffCopyHasProblemsAndNoWrongData) {
  // Every length from 0 to one byte short of the whole is tried, the empty file included.
  const ReportInspection sound = InspectReport(Sample(), kPassword);
  for (size_t length = 0; length < Sample().size(); ++length) {
    const Bytes cut(Sample().begin(), Sample().begin() + static_cast<std::ptrdiff_t>(length));
    const ReportInspection r = InspectReport(cut, kPassword);
    EXPECT_FALSE(VerifyReport(r, SortEntries(r)).empty()) << length;
    // A cut copy gives a prefix of the sound entries in the same order, which makes comparing them
    // index by index valid.
    ASSERT_LE(r.Entries.size(), sound.Entries.size()) << length;
    for (size_t i = 0; i < r.Entries.size(); ++i) {
      EXPECT_EQ(r.Entries[i].Entry.Name, sound.Entries[i].Entry.Name) << length;
      if (r.Entries[i].Error == zip::ZipError::None) {
        EXPECT_EQ(r.Entries[i].Data, sound.Entries[i].Data) << length;
      }
    }
  }
}

// Cut 60 bytes into the last entry's record, as in the first damage case.
TEST(ReportInspector, ADamagedReportIsListedAsFarAsItGoes) {
  const size_t lesson = LocalOffset("les_2_100000");
  const Bytes cut(Sample().begin(), Sample().begin() + static_cast<std::ptrdiff_t>(lesson + 60));
  const ReportInspection r = InspectReport(cut, kPassword);
  const std::string listing = FormatListing(r, SortEntries(r));
  // Four entries are still found, because the last entry's header lies wholly within the cut copy;
  // its size is listed even though its data is cut off.
  EXPECT_NE(listing.find("4 entries (found without the directory)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("keys: unknown"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  huis | house\n"), std::string::npos) << listing;
  EXPECT_NE(
      listing.find("les_2_100000  " + std::to_string(SampleReportSpec().Results[2].Content.size()) + " bytes  CRC"),
      std::string::npos);
  EXPECT_NE(listing.find("cut off: its data runs past the end of the archive\n"), std::string::npos) << listing;
}

// A report that was just opened, with no rehearsal entries and no results, is sound: only a
// missing rehearsal.txt entry is a problem, not an empty one.
TEST(ReportInspector, RehearsalListOfANewReportIsEmpty) {
  SampleReportSpec spec;
  spec.Rehearsal.clear();
  spec.Results.clear();
  const Bytes bytes = MakeSampleReport(spec);
  const ReportInspection r = InspectReport(bytes, kPassword);
  const ReportContents c = SortEntries(r);
  EXPECT_EQ(RehearsalEntries(c), std::vector<std::string>{" "});
  const std::string listing = FormatListing(r, c);
  EXPECT_NE(listing.find("rehearsal list: empty\nresult files: 0 files in 0 bases\n"), std::string::npos) << listing;
  EXPECT_EQ(VerifyReport(r, c), std::vector<std::string>{});
}

// Empty bases and leading zeros are accepted. A trailing underscore, non-digits, a sign, ten
// digits and folder parts are refused.
TEST(ReportRules, ResultEntryNames) {
  struct Case {
    const char* name;
    bool result;
    const char* base;
    int number;
  };
  const Case cases[] = {
      {"ex1_100000", true, "ex1", 100000},  {"les_2_100004", true, "les_2", 100004},
      {"_100000", true, "", 100000},        {"ex1_99", true, "ex1", 99},
      {"ex1_0100000", true, "ex1", 100000}, {"ex1_", false, "", 0},
      {"ex1_10000a", false, "", 0},         {"ex1_-100000", false, "", 0},
      {"ex1_1234567890", false, "", 0},  // more digits than a whole number holds
      {"rehearsal.txt", false, "", 0},      {"dir/ex1_100000", false, "", 0},
      {"dir\\ex1_100000", false, "", 0},
  };
  for (const Case& c : cases) {
    const std::optional<ResultEntryName> n = ParseResultEntryName(c.name);
    ASSERT_EQ(n.has_value(), c.result) << c.name;
    if (!n) continue;
    EXPECT_EQ(n->Base, c.base) << c.name;
    EXPECT_EQ(n->Number, c.number) << c.name;
  }
}

// The entries carry only names, which is all SortEntries reads.
TEST(ReportRules, ResultsAreSortedByBaseAndNumber) {
  ReportInspection r;
  for (const char* name : {"b_100001", "a_100010", "rehearsal.txt", "a_99", "a_100002", "x.txt", "b_100000"}) {
    InspectedEntry e;
    e.Entry.Name = name;
    r.Entries.push_back(e);
  }
  const ReportContents c = SortEntries(r);
  ASSERT_EQ(c.Bases.size(), 2u);
  std::string order;
  for (const ResultBase& b : c.Bases)
    for (const InspectedEntry* e : b.Entries) order += e->Entry.Name + " ";
  // Order within a base is by number: a_99 comes before a_100002, although as text "a_1" sorts
  // first.
  EXPECT_EQ(order, "a_99 a_100002 a_100010 b_100000 b_100001 ");
  ASSERT_EQ(c.Foreign.size(), 1u);
  EXPECT_EQ(c.Foreign[0]->Entry.Name, "x.txt");
  EXPECT_EQ(c.Rehearsal.size(), 1u);
}

// "CONSOLE", "COM" and "lpt" pass because only an exact stem matches. "con.txt" and "LPT9.log"
// fail by their stem before the first dot.
TEST(ReportRules, SafeFileNamesForExtraction) {
  for (const char* ok : {"ex1_100000", "rehearsal.txt", "a b", "caf\xe9", ".hidden", "CONSOLE", "COM", "lpt"})
    EXPECT_TRUE(IsSafeFileName(ok)) << ok;
  for (const char* bad :
       {"",     ".",         "..",    "../x",  "a/b", "a\\b",    "C:x", "x:",   "a<b",      "a|b", "a?",    "a*",
        "a\"b", "tab\there", "name.", "name ", "CON", "con.txt", "NUL", "Com1", "LPT9.log", "AUX", "conin$"})
    EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  EXPECT_FALSE(IsSafeFileName(std::string(256, 'a')));
  // Built with an explicit length so the NUL stays inside the string and has to be refused as a
  // control byte.
  EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
}

TEST(ReportInspection, CommentKeys) {
  EXPECT_FALSE(SplitReportComment("no tab").has_value());
  const auto keys = SplitReportComment("a\tb\tc");
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->Key1, "a");
  EXPECT_EQ(keys->Key2, "b\tc");  // everything after the first TAB
  // Control bytes become \x followed by two upper-case hex digits, TAB included.
  EXPECT_EQ(Quoted("a\tb\x1b"), "\"a\\x09b\\x1B\"");
}

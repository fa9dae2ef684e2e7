/*
 * Tests ZipEdit, which applies queued Put, Remove and SetComment changes to an old archive, or to
 * an empty span, and yields a new archive. The helpers use fixed random sources and one password,
 * so the same input gives the same bytes. MixedArchive places a streamed entry with a data
 * descriptor between two entries ZipEdit wrote. The tests check the entry order after edits, that
 * untouched entries are copied byte for byte, that the comment is kept unless it is set, and that
 * each failure leaves `out` empty. They also check that names with folder separators are refused.
 */
#include <gtest/gtest.h>

#include "ZipTestSupport.h"
#include "zip/ZipEdit.h"
#include "zip/ZipReader.h"

using namespace qrvl::zip;
using namespace qrvl::zip::test;

namespace {

// Text passes this password to every Extract, whether or not the entry is encrypted.
const std::string kEditPassword = "Tolvik_38";

// Encrypted, deflated entries (Deflate keeps its default) with a fixed time and date, so archives
// built twice have the same headers.
EntryOptions Report() {
  EntryOptions o;
  o.Password = kEditPassword;
  o.DosTime = 0x52B1;
  o.DosDate = 0x5A6E;
  return o;
}

std::vector<std::string> Names(const ZipReader& r) {
  std::vector<std::string> names;
  for (const ZipEntry& e : r.Entries()) names.push_back(e.Name);
  return names;
}

// Seed 3 fixes the encryption headers. A failed EXPECT does not stop the test; whatever `out`
// holds is returned.
std::vector<uint8_t> Apply(const ZipEdit& edit, std::span<const uint8_t> old) {
  std::vector<uint8_t> out;
  EXPECT_EQ(edit.Apply(old, out, FixedRandom(3)), ZipError::None);
  return out;
}

std::vector<uint8_t> Text(const ZipReader& r, std::string_view name) {
  std::vector<uint8_t> out;
  EXPECT_EQ(r.Extract(name, out, kEditPassword), ZipError::None) << name;
  return out;
}

// An archive as another program might have left it: a streamed entry with a
// descriptor beside our own entries.
std::vector<uint8_t> MixedArchive() {
  // First ZipEdit writes two encrypted entries and a comment. Then ZipWriter copies them raw with
  // the streamed entry placed between them: rehearsal.txt, streamed, ex1_100000.
  ZipEdit edit;
  edit.Put("rehearsal.txt", Bytes(" \r\n"), Report());
  edit.Put("ex1_100000", TestData(800, 1), Report());
  edit.SetComment("A\tB");
  auto ours = Apply(edit, {});
  auto streamed = BuildStreamedArchive({{"streamed", TestData(600, 2), true, kEditPassword, true}});
  ZipReader a, b;
  EXPECT_EQ(a.Open(ours), ZipError::None);
  EXPECT_EQ(b.Open(streamed), ZipError::None);
  ZipWriter w(FixedRandom(4));
  EXPECT_EQ(w.AddRawEntry(a, 0), ZipError::None);
  EXPECT_EQ(w.AddRawEntry(b, 0), ZipError::None);
  EXPECT_EQ(w.AddRawEntry(a, 1), ZipError::None);
  EXPECT_EQ(w.SetComment("A\tB"), ZipError::None);
  return w.Finish();
}

// The raw stored bytes, local header through descriptor, so kept entries can be compared byte for
// byte before and after an edit.
std::span<const uint8_t> RawOf(const ZipReader& r, std::string_view name) {
  std::span<const uint8_t> raw;
  EXPECT_EQ(r.RawEntry(static_cast<size_t>(r.Find(name)), raw), ZipError::None) << name;
  return raw;
}

}  // namespace

TEST(ZipEdit, NewArchiveFromNothing) {
  ZipEdit edit;
  edit.Put("rehearsal.txt", Bytes(" \r\n"), Report());
  const auto archive = Apply(edit, {});
  ZipReader r;
  ASSERT_EQ(r.Open(archive), ZipError::None);
  EXPECT_EQ(Names(r), std::vector<std::string>{"rehearsal.txt"});
  EXPECT_TRUE(r.Entries()[0].Encrypted);
  EXPECT_EQ(r.Entries()[0].Method, 8);
  EXPECT_EQ(r.Comment(), "");
  EXPECT_EQ(Text(r, "rehearsal.txt"), Bytes(" \r\n"));
}

TEST(ZipEdit, ReplaceCopiesTheOthersRawAndPutsTheNewOneLast) {
  const auto old = MixedArchive();
  ZipReader before;
  ASSERT_EQ(before.Open(old), ZipError::None);
  ASSERT_EQ(Names(before), (std::vector<std::string>{"rehearsal.txt", "streamed", "ex1_100000"}));

  ZipEdit edit;
  edit.Put("rehearsal.txt", Bytes("huis\thouse\r\n"), Report());
  const auto result = Apply(edit, old);
  ZipReader after;
  ASSERT_EQ(after.Open(result), ZipError::None);
  // Replacing an entry moves it to the end; the other entries keep their relative order.
  EXPECT_EQ(Names(after), (std::vector<std::string>{"streamed", "ex1_100000", "rehearsal.txt"}));
  for (const char* kept : {"streamed", "ex1_100000"}) {
    // Equal raw bytes show that the kept entries, the streamed one with its descriptor included,
    // are copied and not re-encoded.
    EXPECT_TRUE(std::ranges::equal(RawOf(before, kept), RawOf(after, kept))) << kept;
    EXPECT_EQ(Text(after, kept), Text(before, kept)) << kept;
  }
  EXPECT_EQ(Text(after, "rehearsal.txt"), Bytes("huis\thouse\r\n"));
  EXPECT_EQ(after.Comment(), "A\tB");  // kept when not set
}

// Remove takes out every entry of a name, and a name that is absent is no error.
TEST(ZipEdit, RemoveDeletesEveryEntryOfThatNameAndNothingElse) {
  // Two entries of one name, as a careless writer could leave them.
  ZipWriter w(FixedRandom(1));
  ASSERT_EQ(w.AddEntry("dup", Bytes("one")), ZipError::None);
  ASSERT_EQ(w.AddEntry("keep", Bytes("keep")), ZipError::None);
  ASSERT_EQ(w.AddEntry("dup", Bytes("two")), ZipError::None);
  const auto old = w.Finish();

  ZipEdit edit;
  edit.Remove("dup");
  edit.Remove("not-there");
  ZipReader r;
  const auto result = Apply(edit, old);
  ASSERT_EQ(r.Open(result), ZipError::None);
  EXPECT_EQ(Names(r), std::vector<std::string>{"keep"});

  ZipEdit nothing;
  nothing.Remove("not-there");
  const auto same = Apply(nothing, old);
  // An edit that changes nothing reproduces the old archive exactly.
  EXPECT_EQ(same, old);  // the same entries in the same order give the same bytes
}

TEST(ZipEdit, ChangesApplyInTheOrderMade) {
  struct Step {
    bool put;
    const char* name;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> names;
    std::vector<std::string> texts;
  };
  // Each case gives its steps, the names expected in order and, by index, their texts. In "remove
  // then put", a is removed and then put again, so it comes after b with text 2.
  const Case cases[] = {
      {"put then remove", {{true, "x", "1"}, {false, "x", ""}}, {"a", "b"}, {"A", "B"}},
      {"remove then put", {{false, "a", ""}, {true, "a", "2"}}, {"b", "a"}, {"B", "2"}},
      {"put twice", {{true, "x", "1"}, {true, "x", "2"}}, {"a", "b", "x"}, {"A", "B", "2"}},
      {"two puts keep their order", {{true, "y", "1"}, {true, "a", "2"}}, {"b", "y", "a"}, {"B", "1", "2"}},
  };
  ZipWriter w(FixedRandom(1));
  ASSERT_EQ(w.AddEntry("a", Bytes("A")), ZipError::None);
  ASSERT_EQ(w.AddEntry("b", Bytes("B")), ZipError::None);
  const auto old = w.Finish();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipEdit edit;
    for (const Step& s : c.steps) {
      if (s.put) {
        edit.Put(s.name, Bytes(s.text), Report());
      } else {
        edit.Remove(s.name);
      }
    }
    ZipReader r;
    const auto result = Apply(edit, old);
    ASSERT_EQ(r.Open(result), ZipError::None);
    EXPECT_EQ(Names(r), c.names);
    for (size_t i = 0; i < c.names.size() && i < c.texts.size(); ++i) {
      EXPECT_EQ(Text(r, c.names[i]), Bytes(c.texts[i]));
    }
  }
}

TEST(ZipEdit, CommentIsSetOrKept) {
  const auto old = MixedArchive();
  for (const std::string& comment : {std::string(), std::string("K1\tK2"), std::string(65535, 'k')}) {
    ZipEdit edit;
    edit.SetComment(comment);
    ZipReader r;
    const auto result = Apply(edit, old);
    ASSERT_EQ(r.Open(result), ZipError::None);
    EXPECT_EQ(r.Comment(), comment);
    EXPECT_EQ(r.Entries().size(), 3u);
  }
  ZipEdit tooLong;
  tooLong.SetComment(std::string(65536, 'k'));
  // `out` starts non-empty so the test can see Apply clear it.
  std::vector<uint8_t> out{1};
  EXPECT_EQ(tooLong.Apply(old, out, FixedRandom(1)), ZipError::Unsupported);
  EXPECT_TRUE(out.empty());
}

// When the old archive cannot be read or one of its entries cannot be copied,
// the edit fails: the caller keeps its file rather than get one without them.
TEST(ZipEdit, FailsRatherThanDropEntries) {
  const auto good = MixedArchive();
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
    ZipError expected;
  };
  auto cutData = good;
  // At 42 in the central record lies the local header offset. 0x7FFFFFFF puts the first entry's
  // header past the end of the archive, which gives Truncated.
  qrvl::bytes::PutLe32(cutData, CentralOffset(cutData, 3) + 42, 0x7FFFFFFF);  // first entry's local header far away
  auto zip64 = good;
  // At 20 lies the compressed size. 0xFFFFFFFF is the zip64 marker, which gives Unsupported.
  qrvl::bytes::PutLe32(zip64, CentralOffset(zip64, 3) + 20, 0xFFFFFFFF);
  auto badDescriptor = good;
  {
    ZipReader r;
    ASSERT_EQ(r.Open(good), ZipError::None);
    const ZipEntry& e = r.Entries()[1];
    // Entry 1 is the streamed one. The 30-byte local header (taken to have no extra field) plus
    // the name and the stored size lands on its descriptor. Flipping a bit four bytes in makes the
    // descriptor stop repeating the entry's values.
    badDescriptor[e.LocalHeaderOffset + 30 + e.Name.size() + e.CompressedSize + 4] ^= 1;
  }
  const Case cases[] = {
      {"not a zip", Bytes("not a zip archive, just text"), ZipError::BadFormat},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), ZipError::BadFormat},
      {"entry outside the archive", cutData, ZipError::Truncated},
      {"zip64 entry", zip64, ZipError::Unsupported},
      {"descriptor does not match", badDescriptor, ZipError::BadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipEdit edit;
    edit.Put("other.txt", Bytes("x"), Report());
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_EQ(edit.Apply(c.archive, out, FixedRandom(1)), c.expected);
    EXPECT_TRUE(out.empty());
  }
}

// An empty name, or one holding a slash or backslash, fails IsPlainEntryName, and Apply refuses it
// with BadFormat. A name with an 8-bit byte is allowed.
TEST(ZipEdit, EntryNamesHaveNoFolders) {
  EXPECT_TRUE(IsPlainEntryName("ex1_100000"));
  EXPECT_TRUE(IsPlainEntryName("caf\xe9.txt"));
  for (const char* bad : {"", "a/b", "a\\b", "/"}) {
    EXPECT_FALSE(IsPlainEntryName(bad)) << bad;
    ZipEdit edit;
    edit.Put(bad, Bytes("x"), Report());
    std::vector<uint8_t> out;
    EXPECT_EQ(edit.Apply({}, out, FixedRandom(1)), ZipError::BadFormat) << bad;
    EXPECT_TRUE(out.empty());
  }
}

// The report's pattern: each store deletes the oldest of a base once five are
// there and adds the next. Seven stores later the other entries are intact.
TEST(ZipEdit, ReportStoresKeepOtherEntriesIntact) {
  // Trace of the loop: stores n = 0 to 4 fill the five slots; n = 5 removes ex1_100000 and n = 6
  // removes ex1_100001. That leaves 100002 to 100006 after rehearsal.txt. The data sizes grow by
  // 37 bytes each time, so the entries differ.
  ZipEdit create;
  create.Put("rehearsal.txt", Bytes(" \r\n"), Report());
  create.SetComment("A\tB");
  auto archive = Apply(create, {});
  std::vector<std::pair<std::string, std::vector<uint8_t>>> stored;
  for (int n = 0; n < 7; ++n) {
    ZipEdit store;
    if (stored.size() == 5) {
      store.Remove(stored.front().first);
      stored.erase(stored.begin());
    }
    const std::string name = "ex1_" + std::to_string(100000 + n);
    stored.emplace_back(name, TestData(200 + 37 * n, 100 + n));
    store.Put(name, stored.back().second, Report());
    archive = Apply(store, archive);
    // Each round reopens the previous result, so one bad Apply would spoil every later round.
    ASSERT_FALSE(archive.empty());
  }
  ZipReader r;
  ASSERT_EQ(r.Open(archive), ZipError::None);
  EXPECT_EQ(Names(r), (std::vector<std::string>{"rehearsal.txt", "ex1_100002", "ex1_100003", "ex1_100004", "ex1_100005",
                                                "ex1_100006"}));
  EXPECT_EQ(Text(r, "rehearsal.txt"), Bytes(" \r\n"));
  for (const auto& [name, data] : stored) {
    EXPECT_EQ(Text(r, name), data) << name;
  }
  EXPECT_EQ(r.Comment(), "A\tB");
}

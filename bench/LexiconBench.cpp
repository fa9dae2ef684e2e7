// The starter's "T" lookup (LookupTextFromTable) on a 100,000-record lexicon,
// side by side with the floor under it: reading the same .DBF file into
// memory with ReadFile, into a buffer that is there already (the read alone:
// no allocation, no first touch of fresh pages). Prints both medians and
// their ratio (goal: at most 1.0), the same read into a newly allocated
// buffer for comparison, then checks that the lookup's replies are byte-identical to those of
// a plain scan written here, for present and absent words, with and without
// categories, on the whole table and on a cut-off copy. Exit 1 on a mismatch.
//
// The same for "M" (LookupMediaFromTable): an absent word against the same
// read of the .DBF (goal: at most 1.0), with the lookup over both whole files
// for comparison; the media answers compared byte for byte with the lookup
// over both whole files and with the entries' own media; and the growth of
// the working set (GetProcessMemoryInfo) during "M" lookups with a 200 MB
// memo file, measured in a child process of its own for the streamed lookup
// and for the whole-file one (goal: at most 4 MB).
//
//   lexicon_bench [ROUNDS]
//   lexicon_bench --memory streamed|whole TABLE WORDS-FILE RESULT-FILE   (the child)
//
// The table is made with the lexicon builder's library in a folder of its
// own under %TEMP%, and removed at the end.
#include <windows.h>
#include <psapi.h>
// <windows.h> names OemToAnsi as a macro for OemToCharA; here it is the core's.
#undef OemToAnsi

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "LexiconTableAccess.h"
#include "LexiconTableWriter.h"
#include "Files.h"
#include "bytes/ByteReader.h"
#include "lexicon/LexiconLookup.h"
#include "lexicon/ZeusEncrypt.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "text/AnsiText.h"
#include "text/CodePages.h"

using namespace qrvl;
using lexiconbuilder::LexiconEntry;

namespace {

constexpr size_t kRecords = 100000;
constexpr const char* kAbsentWord = "zz-absent-word";

// ---------------------------------------------------------------------------
// The table: scrambled texts, categories, a few memos, some deleted records.

struct Random {  // deterministic, so every run measures the same table
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
  size_t Below(size_t n) { return Next() % n; }
};

std::string Word(Random& r) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz\xe9\xeb\xef";  // é ë ï
  std::string w;
  const size_t n = 3 + r.Below(10);
  for (size_t i = 0; i < n; ++i) w += kLetters[r.Below(sizeof kLetters - 1)];
  return w;
}

std::string Sentence(Random& r, size_t most) {
  std::string s;
  while (s.size() + 14 < most) {
    if (!s.empty()) s += ' ';
    s += Word(r);
    if (r.Below(4) == 0) break;
  }
  return s;
}

// A text whose scrambled form ends with a blank cannot be stored: the entry's
// texts get a letter more at their end until the builder takes it. The
// builder's error when no letter helps.
tools::Outcome<> MakeStorable(LexiconEntry& e, lexiconbuilder::MemoFormat format) {
  for (char extra = 'a';; ++extra) {
    const tools::Outcome<lexiconbuilder::TableFiles> probe = lexiconbuilder::WriteLexiconTable({e}, format, {});
    if (probe) return tools::Done();
    if (extra == 'z') return probe.Failure();
    for (std::string& text : e.Texts) text += extra;
  }
}

struct Table {
  std::vector<LexiconEntry> entries;
  std::vector<bool> deleted;
  lexiconbuilder::TableFiles files;
};

// The bench's table written by the builder; false, with its error printed, when it refuses.
bool WriteTable(Table& t, lexiconbuilder::MemoFormat format, const char* what) {
  tools::Outcome<lexiconbuilder::TableFiles> files =
      lexiconbuilder::WriteLexiconTable(t.entries, format, {2025, 6, 30});
  if (!files) {
    std::fprintf(stderr, "%s: %s\n", what, files.Message().c_str());
    return false;
  }
  t.files = std::move(files).Value();
  return true;
}

bool MakeTable(Table& t) {
  static const char* const kCategories[] = {"", "A", "A,B", "WW1,WW2", "B,C,D", "NL", "ZZ", "GR12"};
  static const char* const kTypes[] = {"", "mp3", "wav", "jpg"};
  Random r;
  t.entries.reserve(kRecords);
  for (size_t i = 0; i < kRecords; ++i) {
    LexiconEntry e;
    e.Line = i + 1;
    // Every 50th entry repeats an earlier word, mostly with other categories.
    e.Word = (i % 50 == 49) ? t.entries[r.Below(i)].Word : Word(r);
    if (i % 3 == 0) e.Word[0] = static_cast<char>(text::UpperAnsiChar(e.Word[0]));
    e.Texts[0] = Sentence(r, 80);
    e.Texts[1] = Sentence(r, 60);
    e.Texts[2] = Sentence(r, 40);
    e.Categories = kCategories[r.Below(std::size(kCategories))];
    e.BlobType = kTypes[r.Below(std::size(kTypes))];
    if (i % 20000 == 7) {  // a few memos
      for (size_t k = 0; k < 600 + i % 100; ++k) e.Blob.push_back(static_cast<uint8_t>(k % 25 == 0 ? 0 : 1 + k % 200));
    }
    if (const tools::Outcome<> storable = MakeStorable(e, lexiconbuilder::MemoFormat::DbaseIII); !storable) {
      std::fprintf(stderr, "cannot store entry %zu: %s\n", i, storable.Message().c_str());
      return false;
    }
    t.entries.push_back(std::move(e));
  }
  if (!WriteTable(t, lexiconbuilder::MemoFormat::DbaseIII, "lexicon builder")) return false;
  // Some deleted records, among them the first of a repeated word.
  t.deleted.assign(kRecords, false);
  const size_t header = bytes::ReadLe16(t.files.Dbf, 8);
  const size_t recordLength = bytes::ReadLe16(t.files.Dbf, 10);
  for (size_t i : {size_t{0}, size_t{5}, size_t{777}, size_t{31337}, kRecords - 2}) {
    t.deleted[i] = true;
    t.files.Dbf[header + i * recordLength] = '*';
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  ::CloseHandle(h);
  return ok && done == bytes.size();
}

// ---------------------------------------------------------------------------
// The floor: the whole file read with ReadFile into a buffer.

// Into a buffer allocated for this read, as a whole-file reader does (for comparison).
size_t ReadIntoNewBuffer(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  ::GetFileSizeEx(h, &size);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(size.QuadPart)]);
  size_t done = 0;
  DWORD got = 0;
  while (done < static_cast<size_t>(size.QuadPart) &&
         ::ReadFile(h, buffer.get() + done, static_cast<DWORD>(size.QuadPart - done), &got, nullptr) && got > 0) {
    done += got;
  }
  ::CloseHandle(h);
  return done;
}

// Into a buffer allocated before (b): the read alone.
size_t ReadIntoKeptBuffer(const std::string& path, std::vector<uint8_t>& buffer) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  size_t done = 0;
  DWORD got = 0;
  while (done < buffer.size() &&
         ::ReadFile(h, buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &got, nullptr) && got > 0) {
    done += got;
  }
  ::CloseHandle(h);
  return done;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Three runs timed side by side for `rounds` rounds, each round begun by
// another of them, so that none always goes first. Each run's times in ms, in
// the order of `runs`; `allRead` turns false once a run returns false.
std::array<std::vector<double>, 3> TimeTakingTurns(int rounds, const std::array<std::function<bool()>, 3>& runs,
                                                   bool& allRead) {
  std::array<std::vector<double>, 3> times;
  for (int i = 0; i < rounds; ++i) {
    for (int k = 0; k < 3; ++k) {
      const size_t which = static_cast<size_t>((k + i) % 3);
      const auto t0 = std::chrono::steady_clock::now();
      allRead &= runs[which]();
      times[which].push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
  }
  return times;
}

// The lines that name what a timing against the floor measured.
struct TimingLabels {
  char letter;             // the measured run's letter in the ratio (the floor is b)
  const char* measured;    // before its median
  const char* floor;       // before the floor's median
  const char* floorNote;   // after it
  const char* comparison;  // the run shown for comparison
};

// A run timed against the floor under it, with a third run for comparison:
// `runs` are the measured run, the compared one and the floor, timed taking
// turns. Prints their medians and the ratio measured/floor with its goal
// (at most 1.0).
void TimeAgainstFloor(const TimingLabels& labels, int rounds, const std::array<std::function<bool()>, 3>& runs,
                      bool& allRead) {
  const auto [measured, compared, floor] = TimeTakingTurns(rounds, runs, allRead);
  const double m = Median(measured), b = Median(floor), c = Median(compared);
  std::printf("%s median %8.2f ms per lookup (%d rounds)\n", labels.measured, m, rounds);
  std::printf("%s median %8.2f ms%s\n", labels.floor, b, labels.floorNote);
  std::printf("    for comparison, %s: median %.2f ms (%c/that %.2f)\n", labels.comparison, c, labels.letter,
              c > 0 ? m / c : 0.0);
  const double ratio = b > 0 ? m / b : 0.0;
  std::printf("ratio %c/b: %.2f (goal at most 1.0: %s)\n", labels.letter, ratio, ratio <= 1.0 ? "met" : "NOT met");
}

// ---------------------------------------------------------------------------
// The plain scan the replies are checked against: the file read whole, the
// records walked one by one, the fields found by name in the descriptors.

struct PlainScan {
  std::vector<uint8_t> dbf;
  size_t headerLength = 0, recordLength = 0, count = 0;
  struct Field {
    std::string name;  // upper case
    size_t offset = 0, width = 0;
  };
  std::vector<Field> fields;

  bool Load(const std::vector<uint8_t>& file) {
    dbf = file;
    if (dbf.size() < 32) return false;
    headerLength = bytes::ReadLe16(dbf, 8);
    recordLength = bytes::ReadLe16(dbf, 10);
    const size_t announced = bytes::ReadLe32(dbf, 4);
    if (headerLength > dbf.size() || recordLength == 0) return false;
    size_t offset = 1;
    for (size_t at = 32; at + 32 <= headerLength && dbf[at] != 0x0D; at += 32) {
      Field f;
      for (size_t i = 0; i < 10 && dbf[at + i] != 0; ++i) f.name += static_cast<char>(dbf[at + i]);
      f.name = text::UpperAscii(f.name);
      f.offset = offset;
      f.width = dbf[at + 16];
      offset += f.width;
      fields.push_back(f);
    }
    count = std::min(announced, (dbf.size() - headerLength) / recordLength);
    return true;
  }

  std::string Value(size_t record, const std::string& name) const {
    for (const Field& f : fields) {
      if (f.name == name) {
        const char* at = reinterpret_cast<const char*>(dbf.data()) + headerLength + record * recordLength + f.offset;
        return std::string(at, f.width);
      }
    }
    std::fprintf(stderr, "plain scan: no field %s\n", name.c_str());
    std::exit(2);
  }

  std::string Reply(const std::string& category, const std::string& word) const {
    const std::string w = text::UpperAnsi(text::Trim(word));
    const std::string c = text::Trim(category);
    for (size_t r = 0; r < count; ++r) {
      if (dbf[headerLength + r * recordLength] == '*') continue;
      if (text::UpperAnsi(text::Trim(Value(r, "VELD1"))) != w) continue;
      if (!c.empty() && (text::OemToAnsi(text::Trim(Value(r, "LEXTYPE"))) + ",").find(c + ",") == std::string::npos)
        continue;
      lexicon::KeyBuffer key = lexicon::NewKeyBuffer();
      lexicon::ZEUSScrambler s;
      std::string lengths, texts;
      for (const char* name : {"VELD2", "VELD3", "VELD4"}) {
        std::vector<char> work(lexicon::kKeyBufferSize, '\0');
        const std::string stored = text::TrimRight(Value(r, name));
        std::copy_n(stored.begin(), std::min(stored.size(), work.size() - 1), work.begin());
        lexicon::ScrambleField(work, key, s);
        const std::string plain(work.data());
        lengths += std::to_string(plain.size()) + "\t";
        texts += plain;
      }
      return lengths + text::Trim(Value(r, "BLOBTYPE")) + "\t" + texts;
    }
    return "*";
  }
};

// The reply the generator's own entries call for (their plain texts).
std::string ExpectedFromEntries(const Table& t, size_t records, const std::string& category, const std::string& word) {
  const std::string w = text::UpperAnsi(text::Trim(word));
  const std::string c = text::Trim(category);
  for (size_t i = 0; i < records; ++i) {
    const LexiconEntry& e = t.entries[i];
    if (t.deleted[i] || text::UpperAnsi(e.Word) != w) continue;
    if (!c.empty() && (e.Categories + ",").find(c + ",") == std::string::npos) continue;
    return std::to_string(e.Texts[0].size()) + "\t" + std::to_string(e.Texts[1].size()) + "\t" +
           std::to_string(e.Texts[2].size()) + "\t" + e.BlobType + "\t" + e.Texts[0] + e.Texts[1] + e.Texts[2];
  }
  return "*";
}

struct Lookup {
  std::string category, word;
};

std::vector<Lookup> Lookups(const Table& t) {
  std::vector<Lookup> l;
  for (size_t i : {size_t{0}, size_t{1}, size_t{5}, size_t{49}, size_t{99}, size_t{777}, size_t{31337}, size_t{59999},
                   size_t{60000}, size_t{60001}, size_t{77777}, kRecords - 2, kRecords - 1}) {
    const LexiconEntry& e = t.entries[i];
    l.push_back({"", e.Word});
    l.push_back({"", "  " + text::UpperAnsi(e.Word) + " "});
    l.push_back({e.Categories.substr(0, e.Categories.find(',')), e.Word});
    l.push_back({"ZZ", e.Word});
    l.push_back({"NOPE", e.Word});
  }
  for (size_t i = 49; i < kRecords; i += 9950) {  // repeated words: a later entry may be the answer
    l.push_back({"", t.entries[i].Word});
    l.push_back({"B", t.entries[i].Word});
    l.push_back({"WW2", t.entries[i].Word});
  }
  for (const char* absent : {kAbsentWord, "a", "\xe9", "zzzzzzzzzzzzzzzzzzzzzzzzzzzz"}) {
    l.push_back({"", absent});
    l.push_back({"A", absent});
  }
  return l;
}

// Checks LookupTextFromTable on `path` against the plain scan of `bytes` (and
// the entries' plain texts); returns the number of mismatches.
int CheckReplies(const Table& t, const std::string& path, const std::vector<uint8_t>& bytes, size_t records,
                 const char* what, size_t& checked) {
  PlainScan scan;
  if (!scan.Load(bytes)) {
    std::fprintf(stderr, "plain scan: cannot read the %s\n", what);
    return 1;
  }
  int mismatches = 0;
  for (const Lookup& l : Lookups(t)) {
    const std::string reply = starter::LookupTextFromTable(path, l.category, l.word);
    const std::string plain = scan.Reply(l.category, l.word);
    const std::string entries = ExpectedFromEntries(t, records, l.category, l.word);
    ++checked;
    if (reply != plain || reply != entries) {
      ++mismatches;
      std::printf("MISMATCH (%s) category '%s' word '%s':\n  lookup:     %s\n  plain scan: %s\n  entries:    %s\n",
                  what, l.category.c_str(), l.word.c_str(), reply.c_str(), plain.c_str(), entries.c_str());
    }
  }
  return mismatches;
}

// ---------------------------------------------------------------------------
// "M": the streamed lookup against the lookup over both whole files.

// The "M" lookup as the starter made it before: both files read whole.
bool WholeFileMedia(const std::string& dbfPath, const std::string& category, const std::string& word,
                    lexicon::MediaAnswer& answer) {
  answer = lexicon::MediaAnswer();
  std::vector<uint8_t> dbf, memo;
  dbase::DbfTable table;
  if (!win::TryReadFileBytes(dbfPath, dbf) || dbase::DbfTable::Open(dbf, table) != dbase::DbaseError::None)
    return false;
  if (table.Memo() != dbase::MemoLayout::None &&
      !win::TryReadFileBytes(dbase::MemoPathFor(dbfPath, table.Memo()), memo))
    return false;
  return lexicon::LookupMedia(dbf, memo, category, word, answer);
}

// The media the generator's own entries call for: the first visible match.
bool MediaFromEntries(const Table& t, const std::string& category, const std::string& word,
                      lexicon::MediaAnswer& answer) {
  answer = lexicon::MediaAnswer();
  const std::string w = text::UpperAnsi(text::Trim(word));
  const std::string c = text::Trim(category);
  for (size_t i = 0; i < t.entries.size(); ++i) {
    const LexiconEntry& e = t.entries[i];
    if (t.deleted[i] || text::UpperAnsi(e.Word) != w) continue;
    if (!c.empty() && (e.Categories + ",").find(c + ",") == std::string::npos) continue;
    answer.Blob = e.Blob;
    answer.BlobType = e.BlobType;
    return true;
  }
  return false;
}

bool SameMedia(bool foundA, const lexicon::MediaAnswer& a, bool foundB, const lexicon::MediaAnswer& b) {
  return foundA == foundB && a.Blob == b.Blob && a.BlobType == b.BlobType;
}

// LookupMediaFromTable against the whole-file lookup and the entries; returns
// the number of mismatches.
int CheckMediaReplies(const Table& t, const std::string& path, const std::vector<Lookup>& lookups, const char* what,
                      size_t& checked, size_t& withMedia) {
  int mismatches = 0;
  for (const Lookup& l : lookups) {
    lexicon::MediaAnswer whole, entries;
    const auto found = starter::LookupMediaFromTable(path, l.category, l.word);
    const bool s = found.Ok();
    const lexicon::MediaAnswer& streamed = found.Value;
    const bool w = WholeFileMedia(path, l.category, l.word, whole);
    const bool e = MediaFromEntries(t, l.category, l.word, entries);
    ++checked;
    withMedia += s && !streamed.Blob.empty();
    if (!SameMedia(s, streamed, w, whole) || !SameMedia(s, streamed, e, entries)) {
      ++mismatches;
      std::printf(
          "MISMATCH (%s, \"M\") category '%s' word '%s': streamed %d/%zu bytes/%s, whole files %d/%zu/%s, "
          "entries %d/%zu/%s\n",
          what, l.category.c_str(), l.word.c_str(), s, streamed.Blob.size(), streamed.BlobType.c_str(), w,
          whole.Blob.size(), whole.BlobType.c_str(), e, entries.Blob.size(), entries.BlobType.c_str());
    }
  }
  return mismatches;
}

// A table of kMediaRecords entries with kMediaBytes of binary media each (a
// dBASE IV memo file of about 200 MB).
constexpr size_t kMediaRecords = 2000;
constexpr size_t kMediaBytes = size_t{100} * 1024;

bool MakeMediaTable(Table& t) {
  Random r;
  for (size_t i = 0; i < kMediaRecords; ++i) {
    LexiconEntry e;
    e.Line = i + 1;
    e.Word = "media" + std::to_string(i);
    for (std::string& text : e.Texts) text = "m" + std::to_string(i);
    e.BlobType = i % 2 == 0 ? "mp3" : "jpg";
    if (const tools::Outcome<> storable = MakeStorable(e, lexiconbuilder::MemoFormat::DbaseIV); !storable) {
      std::fprintf(stderr, "cannot store media entry %zu: %s\n", i, storable.Message().c_str());
      return false;
    }
    e.Blob.resize(kMediaBytes);
    for (uint8_t& b : e.Blob) b = static_cast<uint8_t>(r.Next());
    t.entries.push_back(std::move(e));
  }
  t.deleted.assign(kMediaRecords, false);
  return WriteTable(t, lexiconbuilder::MemoFormat::DbaseIV, "lexicon builder (media table)");
}

std::vector<Lookup> MediaLookups() {
  std::vector<Lookup> l;
  for (size_t i = 0; i < kMediaRecords; i += 97) l.push_back({"", "media" + std::to_string(i)});
  l.push_back({"", "media" + std::to_string(kMediaRecords - 1)});
  l.push_back({"", kAbsentWord});
  return l;
}

struct MemoryFigures {
  double before = 0, peakBefore = 0, peakAfter = 0, largestAfterALookup = 0;  // bytes
  size_t lookups = 0, found = 0;
};

size_t WorkingSet(bool peak) {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &c, sizeof c)) return 0;
  return peak ? c.PeakWorkingSetSize : c.WorkingSetSize;
}

// The child: the lookups of WORDS-FILE (one word a line), each twice, with the
// working set before, after each lookup and at its peak, written to RESULT-FILE.
int MemoryChild(const std::string& mode, const std::string& table, const std::string& wordsFile,
                const std::string& resultFile) {
  std::vector<std::string> words;
  std::ifstream in(wordsFile);
  for (std::string w; std::getline(in, w);) words.push_back(w);
  const bool streamed = mode == "streamed";
  MemoryFigures f;
  f.before = static_cast<double>(WorkingSet(false));
  f.peakBefore = static_cast<double>(WorkingSet(true));
  for (int round = 0; round < 2; ++round) {
    for (const std::string& w : words) {
      lexicon::MediaAnswer a;
      const bool found = streamed ? starter::LookupMediaFromTable(table, "", w).Ok() : WholeFileMedia(table, "", w, a);
      ++f.lookups;
      f.found += found;
      f.largestAfterALookup = std::max(f.largestAfterALookup, static_cast<double>(WorkingSet(false)));
    }
  }
  f.peakAfter = static_cast<double>(WorkingSet(true));
  std::ofstream out(resultFile);
  out << f.before << " " << f.peakBefore << " " << f.peakAfter << " " << f.largestAfterALookup << " " << f.lookups
      << " " << f.found << "\n";
  return out ? 0 : 2;
}

// Runs this program as the child for one mode; false when it failed.
bool MeasureMemory(const std::string& mode, const std::string& table, const std::string& wordsFile,
                   const std::string& resultFile, MemoryFigures& f) {
  char self[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = "\"" + std::string(self) + "\" --memory " + mode + " \"" + table + "\" \"" + wordsFile +
                        "\" \"" + resultFile + "\"";
  STARTUPINFOA si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  std::ifstream in(resultFile);
  return code == 0 && (in >> f.before >> f.peakBefore >> f.peakAfter >> f.largestAfterALookup >> f.lookups >> f.found);
}

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// "M" of an absent word against the read of the .DBF, taking turns as for "T".
void TimeMediaLookup(const std::string& dbfPath, std::vector<uint8_t>& kept, int rounds, bool& allRead) {
  lexicon::MediaAnswer a;
  static_cast<void>(starter::LookupMediaFromTable(dbfPath, "", kAbsentWord));
  TimeAgainstFloor({.letter = 'c',
                    .measured = "(c) LookupMediaFromTable (\"M\"), absent word:",
                    .floor = "    ReadFile of the whole .DBF (b), same rounds:",
                    .floorNote = "",
                    .comparison = "\"M\" over both files read whole"},
                   rounds,
                   {[&] { return !starter::LookupMediaFromTable(dbfPath, "", kAbsentWord).Ok(); },
                    [&] { return !WholeFileMedia(dbfPath, "", kAbsentWord, a); },
                    [&] { return ReadIntoKeptBuffer(dbfPath, kept) == kept.size(); }},
                   allRead);
}

// The working set during "M" lookups on the 200 MB memo file, streamed and whole.
int MeasureMediaMemory(const std::string& folder, size_t& checked, size_t& withMedia) {
  Table media;
  if (!MakeMediaTable(media)) return 1;
  const std::string dbfPath = folder + "\\Media.DBF";
  const std::string memoPath = folder + "\\Media.DBT";
  const std::string wordsFile = folder + "\\words.txt";
  const std::string resultFile = folder + "\\memory.txt";
  if (!WriteWholeFile(dbfPath, media.files.Dbf) || !WriteWholeFile(memoPath, media.files.Memo)) {
    std::fprintf(stderr, "cannot write the media table in %s\n", folder.c_str());
    return 1;
  }
  std::printf("media table: %zu records, memo file %.1f MB (dBASE IV), %zu bytes of media each\n", kMediaRecords,
              Mb(static_cast<double>(media.files.Memo.size())), kMediaBytes);
  int mismatches = CheckMediaReplies(media, dbfPath, MediaLookups(), "media table", checked, withMedia);
  {
    std::ofstream words(wordsFile);
    for (const Lookup& l : MediaLookups()) words << l.word << "\n";
  }
  media = Table();  // the child processes measure; this one need not hold 400 MB meanwhile
  for (const char* mode : {"streamed", "whole"}) {
    MemoryFigures f;
    if (!MeasureMemory(mode, dbfPath, wordsFile, resultFile, f)) {
      std::printf("working set (%s): the child failed\n", mode);
      ++mismatches;
      continue;
    }
    std::printf(
        "working set, \"M\" %-8s: %zu lookups (%zu found): before %.1f MB, largest after a lookup %.1f MB "
        "(+%.1f MB), peak %.1f MB (+%.1f MB; peak before the lookups %.1f MB)%s\n",
        mode, f.lookups, f.found, Mb(f.before), Mb(f.largestAfterALookup), Mb(f.largestAfterALookup - f.before),
        Mb(f.peakAfter), Mb(f.peakAfter - f.before), Mb(f.peakBefore),
        std::string(mode) == "streamed"
            ? (Mb(f.peakAfter - f.before) <= 4.0 ? " (goal at most +4 MB: met)" : " (goal at most +4 MB: NOT met)")
            : "");
  }
  ::DeleteFileA(dbfPath.c_str());
  ::DeleteFileA(memoPath.c_str());
  ::DeleteFileA(wordsFile.c_str());
  ::DeleteFileA(resultFile.c_str());
  return mismatches;
}

std::string TempFolder() {
  char base[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH, base);
  std::string folder = std::string(base) + "qrvl-lexicon-bench-" + std::to_string(::GetCurrentProcessId());
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--memory") return MemoryChild(argv[2], argv[3], argv[4], argv[5]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  Table t;
  if (!MakeTable(t)) return 2;
  const std::string folder = TempFolder();
  const std::string dbfPath = folder + "\\Lexicon.DBF";
  const std::string memoPath = folder + "\\Lexicon.DBT";
  const std::string cutPath = folder + "\\Cut.DBF";
  // A copy cut inside record 60,000: lookups past it must answer as a scan of the cut file.
  const size_t header = bytes::ReadLe16(t.files.Dbf, 8);
  const size_t recordLength = bytes::ReadLe16(t.files.Dbf, 10);
  const std::vector<uint8_t> cut(
      t.files.Dbf.begin(), t.files.Dbf.begin() + static_cast<std::ptrdiff_t>(header + 60000 * recordLength + 123));
  if (!WriteWholeFile(dbfPath, t.files.Dbf) || !WriteWholeFile(memoPath, t.files.Memo) ||
      !WriteWholeFile(cutPath, cut)) {
    std::fprintf(stderr, "cannot write the table in %s\n", folder.c_str());
    return 2;
  }
  std::printf("lexicon table: %zu records of %zu bytes, %zu bytes (.DBF), memo file %zu bytes\n", kRecords,
              recordLength, t.files.Dbf.size(), t.files.Memo.size());

  // Side by side, taking turns at going first; the file is in the system's
  // cache for all (each is run once before the timing).
  std::vector<uint8_t> kept(t.files.Dbf.size());
  ReadIntoKeptBuffer(dbfPath, kept);
  ReadIntoNewBuffer(dbfPath);
  starter::LookupTextFromTable(dbfPath, "", kAbsentWord);
  bool allRead = true;
  TimeAgainstFloor({.letter = 'a',
                    .measured = "(a) LookupTextFromTable, absent word: ",
                    .floor = "(b) ReadFile of the whole .DBF:       ",
                    .floorNote = " (into a buffer allocated before)",
                    .comparison = "ReadFile into a new buffer each time"},
                   rounds,
                   {[&] { return starter::LookupTextFromTable(dbfPath, "", kAbsentWord) == "*"; },
                    [&] { return ReadIntoNewBuffer(dbfPath) == t.files.Dbf.size(); },
                    [&] { return ReadIntoKeptBuffer(dbfPath, kept) == t.files.Dbf.size(); }},
                   allRead);
  TimeMediaLookup(dbfPath, kept, rounds, allRead);

  // The replies, byte for byte.
  size_t checked = 0;
  int mismatches = allRead ? 0 : 1;
  if (!allRead) std::printf("MISMATCH: a timed lookup or read did not give what it should\n");
  mismatches += CheckReplies(t, dbfPath, t.files.Dbf, kRecords, "whole table", checked);
  mismatches += CheckReplies(t, cutPath, cut, 60000, "table cut inside record 60000", checked);
  ++checked;
  if (starter::LookupTextFromTable(folder + "\\Missing.DBF", "", t.entries[1].Word) != "*") {
    ++mismatches;
    std::printf("MISMATCH: a missing table did not answer \"*\"\n");
  }
  std::printf("replies: %zu lookups, %s\n", checked,
              mismatches == 0 ? "all byte-identical to the plain scan" : "MISMATCHES (see above)");

  // "M": the same lookups and the media ones, then the 200 MB memo file.
  size_t mediaChecked = 0, withMedia = 0;
  std::vector<Lookup> lookups = Lookups(t);
  for (size_t i = 7; i < kRecords; i += 20000) lookups.push_back({"", t.entries[i].Word});
  int mediaMismatches = CheckMediaReplies(t, dbfPath, lookups, "whole table", mediaChecked, withMedia);
  mediaMismatches += MeasureMediaMemory(folder, mediaChecked, withMedia);
  std::printf(
      "\"M\" replies: %zu lookups (%zu with media), %s\n", mediaChecked, withMedia,
      mediaMismatches == 0 ? "all byte-identical to the whole-file lookup and the entries" : "MISMATCHES (see above)");
  mismatches += mediaMismatches;

  ::DeleteFileA(dbfPath.c_str());
  ::DeleteFileA(memoPath.c_str());
  ::DeleteFileA(cutPath.c_str());
  ::RemoveDirectoryA(folder.c_str());
  return mismatches == 0 ? 0 : 1;
}

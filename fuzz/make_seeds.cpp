// Writes the raw seed inputs of the fuzz targets into OUTDIR/<target>/:
// request texts written by hand, lexicon tables made by the lexicon builder's
// library (and variants of them: other versions, a FoxPro memo, deleted and
// cut-off records), archives made by our zip writer (one rewritten with
// a data descriptor), and saved reports made by the starter's report session.
// scripts/fuzz.sh --seeds merges them into fuzz/corpus/.
//
//   fuzz_seeds OUTDIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LexiconTableWriter.h"
#include "SampleReports.h"
#include "TestCourse.h"
#include "bytes/ByteReader.h"
#include "bytes/ByteWriter.h"
#include "zip/Crc32.h"
#include "zip/ZipWriter.h"

namespace fs = std::filesystem;
using namespace qrvl;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path outDir;

// A seed that is not what it says (not written, an entry the writer refused)
// would be merged into the corpus all the same: the run stops instead.
void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
  std::exit(1);
}

void Must(zip::ZipError e, const std::string& what) {
  if (e != zip::ZipError::None) Fail(what + ": " + zip::ZipErrorText(e));
}

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(outDir / target);
  std::ofstream out(outDir / target / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write " + (outDir / target / name).string());
}

Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Texts written by hand, one seed each, named `prefix` and its number in the list.
void WriteTexts(const std::string& target, const std::string& prefix, std::span<const char* const> texts) {
  int i = 0;
  for (const char* t : texts) Write(target, prefix + std::to_string(i++), Of(t));
}

void Requests() {
  const char* const texts[] = {
      "123\tT\tA\thuis",
      "0\tt\t \tHuis\textra",
      "42\t3\tSTART\tC:\\media\\a.mp3\tDO_DELETE",
      "43\t3\tstart\tC:\\media\\b.wav\tdo_delete ",
      "7\t3\tpause\tx",
      "7\t3\tRESUME\tx",
      "7\t3\tSTOP\tx",
      "7\t3\tPROGRESS_SUPPORTED\tx",
      "7\t3\tSET_OFFSET=10-20\tx",
      "1\tI\t 12345 \tkey1\tkey2",
      "1\tC\t-5\tk",
      "1\tR\tword\tcat",
      "1\t-\tword\tcat",
      "1\tL\tx\tx",
      "1\tS\tname\tdata\twith\ttabs",
      "1\tV\tx\tx",
      "1\tM\tA,B\thuis",
      "abcd",
      "-1\tT\ta\tb",
      "2147483648\tT\ta\tb",
      "1\t\ta\tb",
      "+7\tTT\ta\tb",
      // Runs of requests, one a line, classic and web in turn: a report, media
      // played and deleted over both ways, the list, a store.
      "1\tI\tk1\tk2\t7\n0\tI\tk1\tk2\n1\tR\ta\tb\n0\tL\tx\tx\n1\tS\tex\tC:\\result.txt\n0\tV\tx\tx",
      ("1\tM\tA\thuis\n0\tM\tB\thuis\n5\t3\tSTART\tC:\\Temp\\Quorvel\\~tempo0.mp3\tDO_DELETE\n"
       "0\t3\tSTART\t/media/~tempo1.mp3\tDO_DELETE\n1\t3\tSTOP\tx\n0\t3\tSTART\t/media/%7Etempo1.mp3"),
  };
  WriteTexts("fuzz_request", "request-", texts);
}

// The web target's input: request heads, hostile and plain, and a marker.
void WebRequests() {
  const char* const texts[] = {
      "GET /api/report\nHost: 127.0.0.1:50000\nX-Quorvel-Session: 00112233445566778899aabbccddeeff\n",
      "GET /auth?token=00112233445566778899aabbccddeeff&next=%2FWeb%2Fpractice.html\nHost: 127.0.0.1:50000\n",
      ("POST /api/request\nHost: 127.0.0.1:50000\nOrigin: http://127.0.0.1:50000\nSec-Fetch-Site: same-origin\n"
       "X-Quorvel-Session: 00112233445566778899aabbccddeeff\n"),
      "GET /media/~tempo3.wav\nHost: 127.0.0.1:50000\nRange: bytes=100-\n",
      "GET /Web/%2e%2e/%5c..%5cC%3A/x::$DATA\nHost: evil.example:50000\nRange: bytes=-5\n",
      "GET /PROGRA~1/CON.txt.\nHost: 127.0.0.1:50000\nRange: bytes=0-1,5-9\n",
      "GET /api/report/entry?name=ex1%5F100000\nHost: 127.0.0.1:50000\n",
      "[WebPlayer]\nPractice=Web/practice.html\nTest=Web/test.html\n",
  };
  WriteTexts("fuzz_web", "web-", texts);
}

// The dbase target's input: 4 bytes (the .DBF part's length, options in the top byte), .DBF, memo.
Bytes DbaseInput(const Bytes& dbf, const Bytes& memo, uint8_t options) {
  Bytes b;
  bytes::AppendLe32(b, static_cast<uint32_t>(dbf.size()) | (static_cast<uint32_t>(options) << 24));
  b.insert(b.end(), dbf.begin(), dbf.end());
  b.insert(b.end(), memo.begin(), memo.end());
  return b;
}

std::vector<lexiconbuilder::LexiconEntry> Entries() {
  std::vector<lexiconbuilder::LexiconEntry> e(4);
  e[0] = {1, "huis", {"the house", "het huis", "la maison"}, "A,B", "mp3", {1, 2, 3, 0x1B, 0, 255}};
  e[1] = {2, "Huis", {"a house", "", "une maison"}, "X", "", {}};
  e[2] = {3, "\xe9\xe9n", {"one", "caf\xe9", ""}, "\x82t\x82", "wav", {9, 8, 7}};  // één, categories OEM
  e[3] = {4, "boom", {"tree", "de boom", "l'arbre"}, "A", "", {}};
  return e;
}

lexiconbuilder::TableFiles Table(lexiconbuilder::MemoFormat format,
                                 const std::vector<lexiconbuilder::LexiconEntry>& entries = Entries()) {
  tools::Outcome<lexiconbuilder::TableFiles> files = lexiconbuilder::WriteLexiconTable(entries, format, {2025, 6, 30});
  if (!files) Fail(files.Message());
  return std::move(files).Value();
}

// A FoxPro memo file with block size 64 holding one memo at block 1 (big-endian numbers).
Bytes FoxProMemo(const Bytes& data) {
  Bytes b(64, 0);
  b[3] = 2;   // next free block
  b[7] = 64;  // block size
  b.insert(b.end(), {0, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(data.size())});
  b.insert(b.end(), data.begin(), data.end());
  b.resize(128, 0);
  return b;
}

void Tables() {
  using lexiconbuilder::MemoFormat;
  const auto iii = Table(MemoFormat::DbaseIII);
  const auto iv = Table(MemoFormat::DbaseIV);
  Write("fuzz_dbase", "dbase3", DbaseInput(iii.Dbf, iii.Memo, 0x00));
  Write("fuzz_dbase", "dbase3-category", DbaseInput(iii.Dbf, iii.Memo, 0x01 | 0x14));
  Write("fuzz_dbase", "dbase4", DbaseInput(iv.Dbf, iv.Memo, 0x23));
  Write("fuzz_dbase", "dbase4-read-error", DbaseInput(iv.Dbf, iv.Memo, 0x80 | 0x06));

  // Deleted records, a table cut inside a record, and no memo (version 0x03).
  Bytes deleted = iii.Dbf;
  const size_t header = bytes::ReadLe16(deleted, 8);
  const size_t record = bytes::ReadLe16(deleted, 10);
  deleted[header] = '*';
  deleted[header + 3 * record] = '*';
  Write("fuzz_dbase", "deleted", DbaseInput(deleted, iii.Memo, 0x41));
  Bytes cut(iii.Dbf.begin(), iii.Dbf.begin() + static_cast<std::ptrdiff_t>(header + 2 * record + 100));
  Write("fuzz_dbase", "cut", DbaseInput(cut, iii.Memo, 0x52));
  Bytes noMemo = Table(MemoFormat::DbaseIII, {Entries()[1], Entries()[3]}).Dbf;
  noMemo[0] = 0x03;
  Write("fuzz_dbase", "no-memo", DbaseInput(noMemo, {}, 0x01));

  // FoxPro: the second entry's memo at block 1 of an .FPT.
  auto fox = Entries();
  fox.erase(fox.begin());  // the first memo then starts at block 1
  Bytes foxDbf = Table(MemoFormat::DbaseIV, fox).Dbf;
  foxDbf[0] = 0xF5;
  Write("fuzz_dbase", "foxpro", DbaseInput(foxDbf, FoxProMemo(fox[1].Blob), 0x61));
}

void Archives() {
  const auto fixed = [](std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 37 + 1);
  };
  const Bytes text = Of("Quorvel report entry, Quorvel report entry, Quorvel report entry.");
  const Bytes binary = {0, 1, 2, 3, 255, 254, 0x1A, 0x50, 0x4B, 0x05, 0x06};

  zip::ZipWriter plain(fixed);
  Must(plain.AddEntry("deflated.txt", text), "deflated.txt");
  Must(plain.AddEntry("stored.bin", binary, {.Deflate = false}), "stored.bin");
  Must(plain.SetComment("comment"), "comment");
  const Bytes plainArchive = plain.Finish();
  Write("fuzz_zip", "plain", plainArchive);

  zip::ZipWriter encrypted(fixed);
  Must(encrypted.AddEntry("rehearsal.lst", text, {.Password = "Tolvik_38"}), "rehearsal.lst");
  Must(encrypted.AddEntry("stored.enc", binary, {.Deflate = false, .Password = "Tolvik_38"}), "stored.enc");
  Must(encrypted.AddEntry("other.enc", binary, {.Password = "other"}), "other.enc");
  Write("fuzz_zip", "encrypted", encrypted.Finish());

  zip::ZipWriter empty(fixed);
  Must(empty.SetComment("no entries"), "no entries");
  Write("fuzz_zip", "empty", empty.Finish());

  zip::ZipWriter names(fixed);
  Must(names.AddEntry("same", text), "same");
  Must(names.AddEntry("same", binary, {.Deflate = false}), "same");
  Must(names.AddEntry("folder/entry", binary), "folder/entry");
  Write("fuzz_zip", "names", names.Finish());

  // One stored entry rewritten with a data descriptor (flag bit 3, with its
  // signature), as streaming writers make them.
  zip::ZipWriter one(fixed);
  Must(one.AddEntry("streamed.bin", binary, {.Deflate = false}), "streamed.bin");
  Bytes a = one.Finish();
  const size_t dataEnd = 30 + 12 + binary.size();
  const Bytes descriptor = {0x50,  0x4B,  0x07,  0x08,  a[14], a[15], a[16], a[17],
                            a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25]};
  a[6] |= 0x08;
  a.insert(a.begin() + static_cast<std::ptrdiff_t>(dataEnd), descriptor.begin(), descriptor.end());
  a[dataEnd + 16 + 8] |= 0x08;  // the central record's flags
  const size_t end = a.size() - 22;
  a[end + 16] = static_cast<uint8_t>(a[end + 16] + 16);  // the central directory moved by 16 bytes
  Write("fuzz_zip", "descriptor", a);

  // Entries that overlap (two directory records on one entry) and a local
  // header that disagrees with its record: what the reader calls damaged.
  zip::ZipWriter two(fixed);
  Must(two.AddEntry("first", text), "first");
  Must(two.AddEntry("second", text), "second");
  Bytes overlap = two.Finish();
  const size_t dir = bytes::ReadLe32(overlap, overlap.size() - 22 + 16);
  bytes::PutLe32(overlap, dir + 46 + 5 + 42, 0);  // the second record points at the first entry
  Write("fuzz_zip", "overlap", overlap);
  Bytes mismatch = plainArchive;
  mismatch[30] ^= 0x20;  // the first local name
  Write("fuzz_zip", "header-mismatch", mismatch);
}

// Saved reports as the starter's report session writes them: a full one, a
// new one, and copies cut short (directory gone, inside an entry).
void Reports() {
  using reportinspector::test::MakeSampleReport;
  using reportinspector::test::SampleReportSpec;
  const Bytes full = MakeSampleReport();
  Write("fuzz_report", "full", full);
  SampleReportSpec fresh;
  fresh.Rehearsal.clear();
  fresh.Results.clear();
  Write("fuzz_report", "new", MakeSampleReport(fresh));
  SampleReportSpec many;
  for (int i = 0; i < 7; ++i) many.Results.push_back({"ex9", "result " + std::to_string(i)});
  Write("fuzz_report", "many", MakeSampleReport(many));
  Write("fuzz_report", "no-directory", Bytes(full.begin(), full.end() - 120));
  // The directory gone and bytes that are no record in its place, after entries whose sizes the local
  // headers give, as Info-ZIP's zip -P writes them.
  Bytes junk(full.begin(), full.end() - 120);
  junk.insert(junk.end(), {'j', 'u', 'n', 'k'});
  Write("fuzz_report", "junk-after-entries", junk);
  Write("fuzz_report", "cut-entry", Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2)));
}

// The validator's input: 4 bytes (the .DBF part's length, the UI text's cut in the top byte), then the data.
Bytes ValidatorInput(const Bytes& data, size_t dbfLength, uint8_t cut) {
  Bytes b;
  bytes::AppendLe32(b, static_cast<uint32_t>(dbfLength) | (static_cast<uint32_t>(cut) << 24));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

void ValidatorFiles() {
  using lexiconbuilder::MemoFormat;
  const std::string ui = discvalidator::test::UiText(18);
  Write("fuzz_validator", "ui-text", ValidatorInput(Of(ui), 0, 17));
  Write("fuzz_validator", "ui-text-cr", ValidatorInput(Of("a\rb\r\n\r\nc\n\0d"), 0, 3));
  Write("fuzz_validator", "jpeg", ValidatorInput(discvalidator::test::Jpeg(), 0, 0));
  discvalidator::test::JpegSpec progressive;
  progressive.Frame = 0xC2;
  progressive.Scans = 3;
  Write("fuzz_validator", "jpeg-progressive", ValidatorInput(discvalidator::test::Jpeg(progressive), 0, 0));
  for (const MemoFormat format : {MemoFormat::DbaseIII, MemoFormat::DbaseIV}) {
    const auto t = Table(format);
    Bytes both = t.Dbf;
    both.insert(both.end(), t.Memo.begin(), t.Memo.end());
    Write("fuzz_validator", format == MemoFormat::DbaseIII ? "lexicon3" : "lexicon4",
          ValidatorInput(both, t.Dbf.size(), 5));
  }
  // dBASE III memos that end in a single mark, as other writers leave them.
  auto single = Table(MemoFormat::DbaseIII);
  for (size_t i = 0; i + 1 < single.Memo.size(); ++i) {
    if (single.Memo[i] == 0x1A && single.Memo[i + 1] == 0x1A) single.Memo[i + 1] = 0;
  }
  Bytes both = single.Dbf;
  both.insert(both.end(), single.Memo.begin(), single.Memo.end());
  Write("fuzz_validator", "lexicon3-single-marks", ValidatorInput(both, single.Dbf.size(), 9));
}

void CsvFiles() {
  // One whole input file each; the first is three lines written as joined literals.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  const char* const texts[] = {
      "word,text1,text2,text3,categories,media,mediatype\r\n"
      "huis,house,het huis,la maison,\"A,B\",sounds/huis.wav,wav\r\n"
      "boom,tree,,,,,\r\n",
      "\xEF\xBB\xBFhuis,\"a \"\"quoted\"\" text\",\"two\r\nlines\",c,X,,\n\n\ncaf\xC3\xA9,caf\xC3\xA9,b,c,,,\r",
      "word,text1,text2,text3,categories,media,mediatype\n",
      "\xEF\xBB\xBF",
      "a,\"unclosed\n",
      "a,\"closed\"x,b\n",
      "only,three,columns\n",
      "\xE2\x82\xAC,\xF0\x9F\x98\x80,\xC3,\xED\xA0\x80,,,\n",
  };
  // NOLINTEND(bugprone-suspicious-missing-comma)
  WriteTexts("fuzz_csv", "csv-", texts);
}

void SkinFiles() {
  std::ifstream in(QRVL_SKIN_FILE, std::ios::binary);
  const Bytes skin{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (skin.empty()) {
    std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", QRVL_SKIN_FILE);
    std::exit(1);
  }
  Write("fuzz_skin", "skin.ini", skin);
  Write("fuzz_skin", "odd",
        Of("key=before any section\r\n[A.B]\nC=1,2,3\n[A]\nB.C = -1, 300 ,7 x\n;[no]\n[]\n=\n[x=y]\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  outDir = argv[1];
  Requests();
  WebRequests();
  Tables();
  Archives();
  Reports();
  ValidatorFiles();
  CsvFiles();
  SkinFiles();
  return 0;
}

// What the lexicon service works over, in memory: a lexicon table built from
// entries, temporary files on the same in-memory disk as the report's files
// (so an upload written as a temporary file is what "S" reads), a clock that
// moves only when told, and a log of replies and "EOF" notices in the order
// they went out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "lexicon/testing/CountdownReportFiles.h"
#include "dbase/testing/DbaseFixture.h"
#include "lexicon/LexiconService.h"
#include "lexicon/ZeusEncrypt.h"

namespace qrvl::lexicon::test {

inline const std::string kTempFolder = "C:\\Temp\\Quorvel\\";

struct TableEntry {
  std::string Word;
  std::array<std::string, 3> Texts;
  std::string Category;  // LEXTYPE
  std::string BlobType;
  std::string Memo;  // the media bytes; empty: no memo
};

// The table (dBASE III with a memo file) as the lexicon builder writes it:
// the three texts scrambled through one key buffer.
class MemoryLexiconTable : public LexiconTableSource {
 public:
  explicit MemoryLexiconTable(const std::vector<TableEntry>& entries) {
    std::vector<std::vector<uint8_t>> memos;
    for (const TableEntry& e : entries)
      if (!e.Memo.empty()) memos.emplace_back(e.Memo.begin(), e.Memo.end());
    std::vector<uint32_t> blocks;
    Memo = dbase::testing::DbaseIIIMemo(memos, {0x1A, 0x1A}, blocks);
    std::vector<dbase::testing::FixtureRecord> records;
    size_t memoIndex = 0;
    for (const TableEntry& e : entries) {
      KeyBuffer key = NewKeyBuffer();
      ZEUSScrambler scrambler;
      std::vector<std::string> values = {e.Word};
      for (const std::string& text : e.Texts) {
        std::string stored = text;
        ScrambleField(std::span<char>(stored.data(), stored.size()), key, scrambler);
        values.push_back(stored);
      }
      values.push_back(e.Category);
      values.push_back(e.BlobType);
      values.push_back(e.Memo.empty() ? std::string() : dbase::testing::MemoRef(blocks[memoIndex++]));
      records.push_back({false, values});
    }
    Dbf = dbase::testing::MakeDbf(0x83, kFields, records);
  }

  std::vector<uint8_t> Dbf;
  std::vector<uint8_t> Memo;
  bool Missing = false;  // the table cannot be opened
  int Opens = 0;

  std::unique_ptr<LexiconTableReader> Open() override {
    ++Opens;
    if (Missing) return nullptr;
    return std::make_unique<Reader>(*this);
  }

 private:
  inline static const std::vector<dbase::testing::FixtureField> kFields = {
      {"veld1", 'C', 20},   {"veld2", 'C', 40},   {"veld3", 'C', 40}, {"veld4", 'C', 40},
      {"LEXTYPE", 'C', 20}, {"blobtype", 'C', 4}, {"blob", 'M', 10}};

  class Reader : public LexiconTableReader {
   public:
    explicit Reader(MemoryLexiconTable& table) : table_(table) { stream_.bytes = table.Dbf; }
    dbase::StreamReader Table() override { return stream_.Reader(); }
    bool OpenMemo(dbase::MemoLayout, dbase::MemoSource& source) override {
      const std::vector<uint8_t>& memo = table_.Memo;
      source = {memo.size(), [&memo](uint64_t offset, std::span<uint8_t> into, size_t& got) {
                  got = 0;
                  if (offset >= memo.size()) return true;
                  got = std::min<size_t>(into.size(), memo.size() - static_cast<size_t>(offset));
                  std::copy_n(memo.begin() + static_cast<std::ptrdiff_t>(offset), got, into.begin());
                  return true;
                }};
      return true;
    }

   private:
    MemoryLexiconTable& table_;
    dbase::testing::PieceStream stream_;
  };
};

// Temporary files on the report files' disk. The player's folder is
// kTempFolder; a write can be made to fail, and a delete to fail a number of
// times first.
class MemoryTempFiles : public TempFileSystem {
 public:
  explicit MemoryTempFiles(CountdownReportFiles& disk) : disk_(disk) {}
  bool FailWrites = false;
  int DeleteFailures = 0;  // this many deletes fail, then they work
  size_t ExistsCalls = 0;  // how many names were asked about

  std::string NameFolder() override { return kTempFolder; }
  bool Exists(const std::string& path) override {
    ++ExistsCalls;
    return disk_.Files.count(path) != 0;
  }
  bool Write(const std::string& path, std::span<const uint8_t> bytes) override {
    // A failed write leaves part of the file behind.
    const size_t n = FailWrites ? bytes.size() / 2 : bytes.size();
    disk_.Files[path].assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return !FailWrites;
  }
  bool Delete(const std::string& path) override {
    if (DeleteFailures > 0) {
      --DeleteFailures;
      return false;
    }
    return disk_.Files.erase(path) != 0;
  }
  bool IsPlayerTempFile(const std::string& path) override { return path.starts_with(kTempFolder); }

 private:
  CountdownReportFiles& disk_;
};

// Replies, notices and pauses, in the order they happened.
struct EventLog : EofSink, ServiceClock {
  std::vector<std::string> Events;
  std::chrono::steady_clock::time_point Clock{std::chrono::hours(1)};

  void EofToWindow(int32_t window) override { Events.push_back("EOF to " + std::to_string(window)); }
  void EofToWeb(const std::string& address) override { Events.push_back("EOF to web " + address); }
  std::chrono::steady_clock::time_point Now() override { return Clock; }
  DosStamp Stamp() override { return {}; }
  void Pause(int ms) override { Events.push_back("pause " + std::to_string(ms)); }
};

// A service over all of these.
struct ServiceWorld {
  CountdownReportFiles disk;
  MemoryTempFiles temp{disk};
  MemoryLexiconTable table;
  EventLog log;
  LexiconService service;

  explicit ServiceWorld(const std::vector<TableEntry>& entries)
      : table(entries), service(LexiconServiceSetup{&table, &temp, &disk, &log, &log, [](std::span<uint8_t> out) {
                                                      for (uint8_t& b : out) b = 0x5A;  // the same archives every run
                                                    }}) {}

  // A request; its reply goes into the log as "reply TEXT".
  ServiceResult<> Send(std::string_view text, RequestOrigin origin = RequestOrigin::Classic) {
    return service.Handle(text, origin,
                          [this](std::string_view reply) { log.Events.push_back("reply " + std::string(reply)); });
  }
  std::vector<std::string> TakeEvents() { return std::exchange(log.Events, {}); }
  std::string File(const std::string& path) const {
    const auto it = disk.Files.find(path);
    return it == disk.Files.end() ? std::string("(none)") : std::string(it->second.begin(), it->second.end());
  }
};

}  // namespace qrvl::lexicon::test

/*
 * Gives the lexicon lookups their file access on Windows. WindowsLexiconTable::Open opens the
 * table for a sequential scan and hands it to an OpenTable, which reads the table from its current
 * position and opens the memo file on request for reads at any offset. The reader lambdas capture
 * the UniqueFile members by reference, so they hold only while the OpenTable that owns those
 * handles lives. LookupTextFromTable and LookupMediaFromTable each build a WindowsLexiconTable for
 * just one lookup.
 */
#include "LexiconTableAccess.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "Files.h"
#include "Handles.h"
#include "dbase/DbfRecordScanner.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "dbase/MemoStream.h"
#include "startup/ContentPaths.h"

namespace qrvl::starter {

namespace {

// Shared for reading: a course tool may have the table open while it runs.
win::UniqueFile OpenForReading(const std::string& path, DWORD flags) {
  // FILE_SHARE_WRITE as well as FILE_SHARE_READ: the open succeeds while another process holds the
  // file for writing.
  return win::UniqueFile(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
}

// One call reads at most 1 GiB, well inside what a DWORD count can say.
DWORD ReadSize(size_t wanted) { return static_cast<DWORD>(std::min<size_t>(wanted, 0x40000000)); }

// The file from its current position on, with ReadFile.
dbase::StreamReader SequentialReader(const win::UniqueFile& file) {
  return [&file](std::span<uint8_t> into, size_t& got) {
    got = 0;
    DWORD n = 0;
    // A failed read gives false with got left at 0; at the end of the file ReadFile succeeds with
    // 0 bytes, so got 0 with true marks the end.
    if (!::ReadFile(file.Get(), into.data(), ReadSize(into.size()), &n, nullptr)) return false;
    got = n;
    return true;
  };
}

// The file at any position, with ReadFile from that offset.
dbase::PositionedReader ReaderAt(const win::UniqueFile& file) {
  return [&file](uint64_t offset, std::span<uint8_t> into, size_t& got) {
    got = 0;
    OVERLAPPED at{};
    // The 64-bit offset is split into the two 32-bit halves OVERLAPPED takes; offset 0x100000010
    // gives OffsetHigh 1 and Offset 0x10.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!::ReadFile(file.Get(), into.data(), ReadSize(into.size()), &n, &at)) {
      return ::GetLastError() == ERROR_HANDLE_EOF;  // nothing there: the end
    }
    got = n;
    return true;
  };
}

// The table opened for one lookup, and its memo file once asked for.
class OpenTable : public lexicon::LexiconTableReader {
 public:
  OpenTable(const std::string& tablePath, win::UniqueFile table) : tablePath_(tablePath), table_(std::move(table)) {}
  dbase::StreamReader Table() override { return SequentialReader(table_); }
  bool OpenMemo(dbase::MemoLayout layout, dbase::MemoSource& source) override {
    // Assigning closes any memo handle from an earlier call; the reader captures memo_ itself, so
    // it reads whichever file memo_ holds then.
    memo_ = OpenForReading(dbase::MemoPathFor(tablePath_, layout), FILE_FLAG_RANDOM_ACCESS);
    LARGE_INTEGER size{};
    // A missing memo file, an unreadable size or a negative one returns false and leaves source as
    // it was.
    if (!memo_ || !::GetFileSizeEx(memo_.Get(), &size) || size.QuadPart < 0) return false;
    source = {static_cast<uint64_t>(size.QuadPart), ReaderAt(memo_)};
    return true;
  }

 private:
  std::string tablePath_;
  win::UniqueFile table_;
  win::UniqueFile memo_;
};

}  // namespace

std::string LexiconTablePath(const std::string& programFolder) {
  if (programFolder.empty()) return {};
  const char last = programFolder.back();
  // Only one trailing slash or backslash is dropped, so a folder given with or without it yields
  // the same content path.
  const bool separator = last == '/' || last == '\\';
  return startup::ContentPath(separator ? programFolder.substr(0, programFolder.size() - 1) : programFolder,
                              startup::kLexiconTable);
}

std::unique_ptr<lexicon::LexiconTableReader> WindowsLexiconTable::Open() {
  // No path, or a table that will not open, gives null rather than an exception.
  if (tablePath_.empty()) return nullptr;
  win::UniqueFile table = OpenForReading(tablePath_, FILE_FLAG_SEQUENTIAL_SCAN);
  if (!table) return nullptr;
  return std::make_unique<OpenTable>(tablePath_, std::move(table));
}

std::string LookupTextFromTable(const std::string& tablePath, std::string_view category, std::string_view word) {
  // The table object lives on the stack for this call only, so nothing of it outlasts the lookup.
  WindowsLexiconTable table(tablePath);
  return lexicon::LookupTextReplyFrom(table, category, word);
}

lexicon::ServiceResult<lexicon::MediaAnswer> LookupMediaFromTable(const std::string& tablePath,
                                                                  std::string_view category, std::string_view word) {
  WindowsLexiconTable table(tablePath);
  return lexicon::LookupMediaFrom(table, category, word);
}

}  // namespace qrvl::starter

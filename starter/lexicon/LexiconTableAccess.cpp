#include "LexiconTableAccess.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "Files.h"
#include "Handles.h"
#include "dbase/DbfRecordScanner.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "startup/ContentPaths.h"

namespace qrvl::starter {

namespace {

// The memo file beside the table: same name, the extension its layout uses.
std::string MemoPathFor(const std::string& tablePath, dbase::MemoLayout layout) {
  const size_t slash = tablePath.find_last_of("\\/");
  const size_t dot = tablePath.find_last_of('.');
  const std::string stem =
      (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? tablePath.substr(0, dot) : tablePath;
  return stem + dbase::MemoFileExtension(layout);
}

}  // namespace

std::string LexiconTablePath(const std::string& programFolder) {
  if (programFolder.empty()) return {};
  const char last = programFolder.back();
  const bool separator = last == '/' || last == '\\';
  return startup::ContentPath(separator ? programFolder.substr(0, programFolder.size() - 1) : programFolder,
                              startup::kLexiconTable);
}

std::string LookupTextFromTable(const std::string& tablePath, std::string_view category, std::string_view word) {
  if (tablePath.empty()) return std::string(lexicon::kRefused);
  try {
    win::UniqueFile file(::CreateFileA(tablePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return std::string(lexicon::kRefused);
    const dbase::StreamReader read = [&file](std::span<uint8_t> into, size_t& got) {
      got = 0;
      DWORD n = 0;
      // One call reads at most 1 GiB, well inside what a DWORD count can say.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(into.size(), 0x40000000));
      if (!::ReadFile(file.Get(), into.data(), want, &n, nullptr)) return false;
      got = n;
      return true;
    };
    return lexicon::LookupTextReplyFromStream(read, category, word);
  } catch (const std::exception&) {
    return std::string(lexicon::kRefused);
  }
}

bool LookupMediaFromTable(const std::string& tablePath, std::string_view category, std::string_view word,
                          lexicon::MediaAnswer& answer) {
  std::vector<uint8_t> dbf;
  if (tablePath.empty() || !win::TryReadFileBytes(tablePath, dbf)) return false;
  dbase::DbfTable table;
  if (dbase::DbfTable::Open(dbf, table) != dbase::DbaseError::None) return false;
  std::vector<uint8_t> memo;
  if (table.Memo() != dbase::MemoLayout::None && !win::TryReadFileBytes(MemoPathFor(tablePath, table.Memo()), memo))
    return false;
  return lexicon::LookupMedia(dbf, memo, category, word, answer);
}

}  // namespace qrvl::starter

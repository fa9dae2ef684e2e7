// Writes the lexicon table: Lexicon.DBF with its memo file Lexicon.DBT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Outcome.h"

namespace qrvl::lexiconbuilder {

// One entry in the table's code pages, texts still plain.
struct LexiconEntry {
  size_t Line = 0;                   // of the input, for messages
  std::string Word;                  // ANSI (1252)
  std::array<std::string, 3> Texts;  // ANSI, plain; scrambled when written
  std::string Categories;            // OEM (850), codes separated by commas
  std::string BlobType;              // ANSI
  std::vector<uint8_t> Blob;
};

enum class MemoFormat {
  DbaseIII,  // 0x83: memos end with 0x1A 0x1A, so they cannot hold that byte
  DbaseIV,   // 0x8B: memos carry their length and may hold any byte
};

struct TableDate {
  int Year = 2000;
  int Month = 1;
  int Day = 1;
};

struct TableFiles {
  std::vector<uint8_t> Dbf;
  std::vector<uint8_t> Memo;
};

// The widths of the table's fields, in bytes.
inline constexpr size_t kWordWidth = 50;
inline constexpr size_t kTextWidths[3] = {254, 254, 100};
inline constexpr size_t kCategoriesWidth = 40;
inline constexpr size_t kBlobTypeWidth = 4;

// Builds both files in memory. Fails, with a message naming the input line,
// for an entry that the table cannot hold so that it reads back unchanged.
tools::Outcome<TableFiles> WriteLexiconTable(const std::vector<LexiconEntry>& entries, MemoFormat format,
                                             TableDate date);

}  // namespace qrvl::lexiconbuilder

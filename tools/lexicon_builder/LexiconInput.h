// The builder's input: a UTF-8 CSV file with one lexicon entry per record.
//
// Columns: word, text1, text2, text3, categories, media file, media type.
// A first record that names exactly these columns (word, text1, text2, text3,
// categories, media, mediatype, in any letter case) is a header and skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Csv.h"
#include "LexiconTableWriter.h"
#include "Outcome.h"

namespace qrvl::lexiconbuilder {

inline constexpr size_t kColumnCount = 7;

struct LexiconRow {
  size_t Line = 0;
  std::string Word, Text1, Text2, Text3, Categories, MediaPath, MediaType;  // UTF-8
};

// The rows of the records, the header left out; fails, naming the line, for a
// record that does not have the seven columns.
tools::Outcome<std::vector<LexiconRow>> RowsFromCsv(const std::vector<CsvRecord>& records);

// UTF-8 to ANSI (1252). Fails for bytes that are not UTF-8 and for characters
// that 1252 does not have; the message names the byte or the character.
tools::Outcome<std::string> Utf8ToAnsi(std::string_view utf8);

// The row in the table's code pages, with the media file's bytes. The word,
// the texts and the media type are stored in ANSI, the code page in which
// the player sends and receives them and the lookup compares and answers them
// without any conversion. The categories are stored in OEM because the lookup
// converts them from OEM to ANSI before it compares them; categories that
// OEM cannot hold are refused; the message names the line.
tools::Outcome<LexiconEntry> MakeEntry(const LexiconRow& row, std::vector<uint8_t> media);

}  // namespace qrvl::lexiconbuilder

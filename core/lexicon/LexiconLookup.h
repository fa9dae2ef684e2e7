// Lookups in the lexicon table (request kinds "T" and "M").
//
// The table is read as stored: the word (Veld1) and the three answer texts
// are ANSI, the category list (LEXTYPE) is OEM and converted here. The
// answer texts are stored scrambled and unscrambled here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfRecordScanner.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoStream.h"
#include "lexicon/LexiconProtocol.h"
#include "lexicon/ZeusEncrypt.h"

namespace qrvl::lexicon {

// Field names, matched without regard to case.
inline constexpr std::string_view kWordField = "Veld1";
inline constexpr std::string_view kTextFields[3] = {"Veld2", "Veld3", "Veld4"};
inline constexpr std::string_view kCategoryField = "LEXTYPE";
inline constexpr std::string_view kBlobTypeField = "BlobType";
inline constexpr std::string_view kBlobField = "Blob";

enum class SearchResult { Found, NotFound, MissingField };

// The first visible record, in table order, whose trimmed Veld1 equals the
// trimmed word as it stands or after ANSI upper-casing both, and, when the
// trimmed category is not empty, whose LEXTYPE (trimmed, "," appended, OEM
// to ANSI) holds the category followed by "," (case-sensitive).
SearchResult FindLexiconEntry(const dbase::DbfTable& table, std::string_view category, std::string_view word,
                              size_t& record);

// The three answer texts of a record (Veld2, Veld3, Veld4) as a text answer
// carries them: trailing blanks removed, unscrambled through one key buffer,
// each up to its first zero byte. False when a field is missing.
bool UnscrambleAnswerTexts(const dbase::DbfTable& table, size_t record, ZEUSScrambler& scrambler,
                           std::array<std::string, 3>& texts);

// The text answer for a found record:
//   Len2 TAB Len3 TAB Len4 TAB BlobType TAB T2 T3 T4
// with the three texts unscrambled (trailing blanks removed first, leading
// ones kept) through one key buffer. False when a field is missing.
bool MakeTextAnswer(const dbase::DbfTable& table, size_t record, ZEUSScrambler& scrambler, std::string& reply);

// The whole "T" request: the reply text, "*" when the table cannot be read,
// a field is missing, or no record matches.
std::string LookupTextReply(std::span<const uint8_t> dbf, std::string_view category, std::string_view word,
                            ZEUSScrambler& scrambler);

// The same reply for a table read from a stream (a file) a run of records at
// a time, through one buffer of about `runBytes`: the whole table is never in
// memory, and reading stops at the first match. A read error before the
// match gives "*"; what comes after the match is not read.
std::string LookupTextReplyFromStream(const dbase::StreamReader& read, std::string_view category, std::string_view word,
                                      ZEUSScrambler& scrambler, size_t runBytes = dbase::kDefaultRunBytes);

// The "M" request's part that reads the table: the record's memo bytes and its
// BlobType trimmed, which names the extension of the media file. False (reply
// "*") when the tables cannot be read, a field is missing or no record matches.
struct MediaAnswer {
  std::vector<uint8_t> Blob;
  std::string BlobType;
};
bool LookupMedia(std::span<const uint8_t> dbf, std::span<const uint8_t> memo, std::string_view category,
                 std::string_view word, MediaAnswer& answer);

// Opens the memo file of the table's layout; false when it cannot be opened.
using MemoOpener = std::function<bool(dbase::MemoLayout layout, dbase::MemoSource& source)>;

// The same answer for a table read from a stream a run of records at a time
// (as LookupTextReplyFromStream reads it) and a memo file opened only once
// the record is found, of which only that record's memo is read: neither file
// is ever in memory as a whole. A read error gives false.
bool LookupMediaFromStream(const dbase::StreamReader& read, const MemoOpener& openMemo, std::string_view category,
                           std::string_view word, MediaAnswer& answer, size_t runBytes = dbase::kDefaultRunBytes);

}  // namespace qrvl::lexicon

#include "LexiconTableWriter.h"

#include <algorithm>
#include <span>

#include "bytes/ByteWriter.h"
#include "lexicon/ZeusEncrypt.h"
#include "text/AnsiText.h"
#include "text/Hex.h"

namespace qrvl::lexiconbuilder {

namespace {

using Bytes = std::vector<uint8_t>;

struct FieldLayout {
  const char* Name;
  char Type;
  uint8_t Width;
};

// As the lexicon window's table component declares them, LEXTYPE added.
constexpr FieldLayout kFields[] = {
    {"veld1", 'C', 50},   {"veld2", 'C', 254},  {"veld3", 'C', 254}, {"veld4", 'C', 100},
    {"LEXTYPE", 'C', 40}, {"blobtype", 'C', 4}, {"blob", 'M', 10},
};
constexpr size_t kFieldCount = std::size(kFields);
constexpr size_t kHeaderLength = 32 + 32 * kFieldCount + 1;
constexpr size_t kMemoBlockSize = 512;
constexpr uint8_t kEndOfMemo = 0x1A;
constexpr uint8_t kEndOfTable = 0x1A;

size_t RecordLength() {
  size_t length = 1;
  for (const FieldLayout& f : kFields) length += f.Width;
  return length;
}

void AppendPadded(Bytes& b, const std::string& value, size_t width) {
  b.insert(b.end(), value.begin(), value.end());
  b.insert(b.end(), width - value.size(), ' ');
}

Bytes DbfHeader(uint8_t version, TableDate date, size_t count) {
  Bytes b(kHeaderLength, 0);
  b[0] = version;
  b[1] = static_cast<uint8_t>(date.Year - 1900);
  b[2] = static_cast<uint8_t>(date.Month);
  b[3] = static_cast<uint8_t>(date.Day);
  bytes::PutLe32(b, 4, static_cast<uint32_t>(count));
  bytes::PutLe16(b, 8, static_cast<uint16_t>(kHeaderLength));
  bytes::PutLe16(b, 10, static_cast<uint16_t>(RecordLength()));
  for (size_t i = 0; i < kFieldCount; ++i) {
    const size_t at = 32 + 32 * i;
    std::copy_n(kFields[i].Name, std::char_traits<char>::length(kFields[i].Name), &b[at]);
    b[at + 11] = static_cast<uint8_t>(kFields[i].Type);
    b[at + 16] = kFields[i].Width;
  }
  b[kHeaderLength - 1] = 0x0D;
  return b;
}

Bytes MemoHeader(MemoFormat format) {
  Bytes b(kMemoBlockSize, 0);
  bytes::PutLe32(b, 0, 1);  // next free block, set again at the end
  if (format == MemoFormat::DbaseIII) {
    b[16] = 0x03;
  } else {
    std::copy_n("Lexicon ", 8, b.begin() + 8);  // the table's name without extension
    bytes::PutLe16(b, 20, static_cast<uint16_t>(kMemoBlockSize));
  }
  return b;
}

// Appends one memo at the next block; returns its block number.
uint32_t AppendMemo(Bytes& memo, MemoFormat format, const Bytes& data) {
  const uint32_t block = static_cast<uint32_t>(memo.size() / kMemoBlockSize);
  if (format == MemoFormat::DbaseIII) {
    memo.insert(memo.end(), data.begin(), data.end());
    memo.insert(memo.end(), {kEndOfMemo, kEndOfMemo});
  } else {
    const size_t at = memo.size();
    memo.resize(at + 8);
    memo[at] = 0xFF;
    memo[at + 1] = 0xFF;
    bytes::PutLe16(memo, at + 2, 8);
    bytes::PutLe32(memo, at + 4, static_cast<uint32_t>(data.size() + 8));  // the 8 header bytes count
    memo.insert(memo.end(), data.begin(), data.end());
  }
  memo.resize((memo.size() + kMemoBlockSize - 1) / kMemoBlockSize * kMemoBlockSize, 0);
  return block;
}

std::string At(const LexiconEntry& e) { return "line " + std::to_string(e.Line) + ": "; }

tools::Outcome<> Fits(const LexiconEntry& e, const std::string& value, size_t width, const char* what) {
  if (value.size() <= width) return tools::Done();
  return tools::Fail(At(e) + what + " has " + std::to_string(value.size()) +
                     " bytes in the table's code page; the field holds " + std::to_string(width));
}

std::string ControlName(char c) {
  switch (c) {
    case '\0': return "a zero character (0x00)";
    case '\t': return "a tab (0x09)";
    case '\n': return "a line feed (0x0A)";
    case '\r': return "a carriage return (0x0D)";
    default: return "the control character 0x" + text::Hex(static_cast<uint8_t>(c), 2);
  }
}

// Requests and replies are texts split at tabs, and the player shows the
// answers as they come: a control character in a word, a category or a media
// type makes the record one that no request can reach or whose reply breaks
// apart, and in an answer text it reaches the learner's screen.
tools::Outcome<> Carriable(const LexiconEntry& e, const std::string& value, const char* what, const char* why) {
  const auto control = std::find_if(value.begin(), value.end(), text::IsControlByte);
  if (control == value.end()) return tools::Done();
  return tools::Fail(At(e) + what + " holds " + ControlName(*control) + " at character " +
                     std::to_string(control - value.begin() + 1) + ": " + why);
}

// A field of the entry: it fits its width and holds no control character.
tools::Outcome<> CheckField(const LexiconEntry& e, const std::string& value, size_t width, const char* what,
                            const char* why) {
  if (tools::Outcome<> fits = Fits(e, value, width, what); !fits) return fits;
  return Carriable(e, value, what, why);
}

// An answer text: it fits, and holds no zero character nor any other control
// character.
tools::Outcome<> CheckText(const LexiconEntry& e, int i) {
  static const char* const kTextNames[3] = {"text1", "text2", "text3"};
  if (tools::Outcome<> fits = Fits(e, e.Texts[i], kTextWidths[i], kTextNames[i]); !fits) return fits;
  if (e.Texts[i].find('\0') != std::string::npos) return tools::Fail(At(e) + kTextNames[i] + " holds a zero character");
  return Carriable(e, e.Texts[i], kTextNames[i], "the player shows answer texts as they are");
}

tools::Outcome<> CheckEntry(const LexiconEntry& e, MemoFormat format) {
  static const char* const kNotFound = "requests are split at tabs, and no lookup would find it";
  if (text::Trim(e.Word).empty()) return tools::Fail(At(e) + "the word is empty");
  tools::Outcome<> checked = CheckField(e, e.Word, kWordWidth, "the word", kNotFound);
  for (int i = 0; checked && i < 3; ++i) checked = CheckText(e, i);
  if (checked) checked = CheckField(e, e.Categories, kCategoriesWidth, "the category list", kNotFound);
  if (checked)
    checked = CheckField(e, e.BlobType, kBlobTypeWidth, "the media type", "the reply to a lookup is split at tabs");
  if (checked && format == MemoFormat::DbaseIII && std::find(e.Blob.begin(), e.Blob.end(), kEndOfMemo) != e.Blob.end())
    return tools::Fail(At(e) + "the media file holds the byte 0x1A, which ends a dBASE III memo; build with --dbase4");
  return checked;
}

// The three texts scrambled as the lookup unscrambles them: one key buffer,
// Veld2, Veld3, Veld4 in this order. The lookup removes trailing codes up to
// 32 from the stored value, so a scrambled text may not end with one.
tools::Outcome<std::array<std::string, 3>> ScrambledTexts(const LexiconEntry& e) {
  lexicon::KeyBuffer key = lexicon::NewKeyBuffer();
  lexicon::ZEUSScrambler scrambler;
  std::array<std::string, 3> stored = e.Texts;
  for (int i = 0; i < 3; ++i) {
    lexicon::ScrambleField(std::span<char>(stored[i].data(), stored[i].size()), key, scrambler);
    if (!stored[i].empty() && text::IsBlank(stored[i].back())) {
      return tools::Fail(At(e) + "text" + std::to_string(i + 1) +
                         " would lose its last character: scrambled it ends with a blank or control character, "
                         "which the table drops; change the end of the text slightly");
    }
  }
  return stored;
}

std::string MemoReference(uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  const std::string digits = std::to_string(block);
  return std::string(10 - digits.size(), ' ') + digits;
}

// The entry's record, its texts as stored and its media at `block` (0: none).
void AppendRecord(Bytes& dbf, const LexiconEntry& e, const std::array<std::string, 3>& stored, uint32_t block) {
  dbf.push_back(' ');
  AppendPadded(dbf, e.Word, kWordWidth);
  for (int i = 0; i < 3; ++i) AppendPadded(dbf, stored[i], kTextWidths[i]);
  AppendPadded(dbf, e.Categories, kCategoriesWidth);
  AppendPadded(dbf, e.BlobType, kBlobTypeWidth);
  AppendPadded(dbf, MemoReference(block), 10);
}

}  // namespace

tools::Outcome<TableFiles> WriteLexiconTable(const std::vector<LexiconEntry>& entries, MemoFormat format,
                                             TableDate date) {
  const uint8_t version = format == MemoFormat::DbaseIII ? 0x83 : 0x8B;
  TableFiles files{DbfHeader(version, date, entries.size()), MemoHeader(format)};
  for (const LexiconEntry& e : entries) {
    if (tools::Outcome<> checked = CheckEntry(e, format); !checked) return checked.Failure();
    const tools::Outcome<std::array<std::string, 3>> stored = ScrambledTexts(e);
    if (!stored) return stored.Failure();
    const uint32_t block = e.Blob.empty() ? 0 : AppendMemo(files.Memo, format, e.Blob);
    AppendRecord(files.Dbf, e, *stored, block);
  }
  files.Dbf.push_back(kEndOfTable);
  bytes::PutLe32(files.Memo, 0, static_cast<uint32_t>(files.Memo.size() / kMemoBlockSize));
  return files;
}

}  // namespace qrvl::lexiconbuilder

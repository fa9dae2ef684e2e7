// The lexicon table the starter's lookups read: it opens, holds the fields
// they read, every answer text unscrambles to text, and every memo lies in
// the memo file.
#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Checks.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "lexicon/LexiconLookup.h"
#include "startup/ContentPaths.h"
#include "text/AnsiText.h"
#include "text/Hex.h"

namespace qrvl::discvalidator {

namespace {

using dbase::DbaseError;
using dbase::DbfField;
using dbase::DbfTable;

// Kept as a std::string so messages can join it with +.
const std::string kTablePath(startup::kLexiconTable);
constexpr const char* kNoAnswers = "every lookup answers \"*\"";
constexpr const char* kNoMedia = "every media lookup answers \"*\"";
// A broken table can have a fault in every record: past this many they are counted, not listed.
constexpr size_t kRecordFaultsListed = 25;

// The return after the switch covers a layout value outside the four named ones.
const char* LayoutName(dbase::MemoLayout layout) {
  switch (layout) {
    case dbase::MemoLayout::None: return "dBASE III without memo";
    case dbase::MemoLayout::DbaseIII: return "dBASE III with memo";
    case dbase::MemoLayout::DbaseIV: return "dBASE IV with memo";
    case dbase::MemoLayout::FoxPro: return "FoxPro with memo";
  }
  return "dBASE";
}

struct LexiconFields {
  const DbfField* Word = nullptr;
  const DbfField* Blob = nullptr;  // null unless a memo field
  // Also false when the word field is missing, so the answer texts are checked only when every
  // field they read exists.
  bool TextAnswers = true;         // every field of a text answer is there
};

// The type letter as the table holds it: any byte, so a control byte is written as \xNN.
std::string TypeName(char type) { return text::EscapeControlBytes(std::string(1, type)); }

// need reports a missing field as an error with its consequence, and a field of a type other than
// 'C' as a warning. The blob field is spared that warning because its own memo check follows.
LexiconFields CheckFields(const DbfTable& table, Findings& out) {
  const auto need = [&](std::string_view name, const char* consequence) -> const DbfField* {
    const DbfField* field = table.FindField(name);
    if (field == nullptr) {
      out.Error(std::string(kTablePath) + " has no field " + std::string(name) + ": " + consequence);
    } else if (name != lexicon::kBlobField && field->Type != 'C') {
      out.Warning(std::string(kTablePath) + " field " + std::string(name) + " has the type " + TypeName(field->Type) +
                  ", not character");
    }
    return field;
  };
  LexiconFields f;
  f.Word = need(lexicon::kWordField, kNoAnswers);
  // need is called before the && so every missing text field gets its own error, even after an
  // earlier one failed.
  for (std::string_view name : lexicon::kTextFields) f.TextAnswers = need(name, kNoAnswers) && f.TextAnswers;
  f.TextAnswers = need(lexicon::kBlobTypeField, kNoAnswers) && f.TextAnswers && f.Word;
  // The result is unused: a missing category field is only reported.
  need(lexicon::kCategoryField, "every lookup with a category answers \"*\"");
  f.Blob = need(lexicon::kBlobField, kNoMedia);
  if (f.Blob && f.Blob->Type != 'M') {
    out.Error(std::string(kTablePath) + " field " + std::string(lexicon::kBlobField) + " has the type " +
              TypeName(f.Blob->Type) + ", not memo: " + kNoMedia);
    // Nulled so that no memo file is opened and no memo blocks are checked.
    f.Blob = nullptr;
  }
  return f;
}

// The memo file beside the table; false (and said why) when media cannot be read.
bool OpenMemo(DiscFiles& files, const DbfTable& table, std::vector<uint8_t>& bytes, dbase::MemoFile& memo,
              Findings& out) {
  if (table.Memo() == dbase::MemoLayout::None) {
    out.Error(std::string(kTablePath) + " is a table without memo file, yet its field " +
              std::string(lexicon::kBlobField) + " is a memo: " + kNoMedia);
    return false;
  }
  // The memo file's path follows from the table's memo layout.
  const std::string path = dbase::MemoPathFor(kTablePath, table.Memo());
  switch (files.Read(path, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: out.Error("the memo file " + path + " is missing: " + kNoMedia); return false;
    case ReadResult::Unreadable: out.Error("the memo file " + path + " cannot be read: " + kNoMedia); return false;
  }
  if (const DbaseError e = dbase::MemoFile::Open(bytes, table.Memo(), memo); e != DbaseError::None) {
    out.Error("the memo file " + path + " cannot be read: " + dbase::DbaseErrorText(e) + ": " + kNoMedia);
    return false;
  }
  return true;
}

// Faults of single records: listed up to a limit, counted after it.
class RecordFaults {
 public:
  explicit RecordFaults(Findings& out) : out_(out) {}
  // Once 25 faults are listed, further ones are only counted: errors in slot 0, any other level in
  // slot 1.
  void Add(Severity level, std::string text) {
    if (listed_ == kRecordFaultsListed) {
      ++unlisted_[level == Severity::Error ? 0 : 1];
      return;
    }
    out_.Add(level, std::move(text));
    ++listed_;
  }
  // Must run after the last Add for the counts of unlisted faults to be reported.
  void Finish() {
    if (unlisted_[0] > 0)
      out_.Error(std::to_string(unlisted_[0]) + " more faulty records of " + kTablePath + " are not listed");
    if (unlisted_[1] > 0)
      out_.Warning(std::to_string(unlisted_[1]) + " more doubtful records of " + kTablePath + " are not listed");
  }

 private:
  Findings& out_;
  size_t listed_ = 0;
  size_t unlisted_[2] = {0, 0};
};

struct RecordContext {
  const DbfTable& Table;
  size_t Record;
  std::string Name;  // for the output
};

// Unscrambling keeps every byte outside 32 to 126 where it was, so a control
// byte in the stored text reaches the player; a zero byte cuts the answer.
void CheckAnswerTexts(const RecordContext& rc, RecordFaults& faults) {
  // Does nothing when the three texts cannot be unscrambled.
  std::array<std::string, 3> texts;
  lexicon::ZEUSScrambler scrambler;
  if (!lexicon::UnscrambleAnswerTexts(rc.Table, rc.Record, scrambler, texts)) return;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string field(lexicon::kTextFields[i]);
    // The field lookup always succeeds here, because this runs only when TextAnswers is true. A
    // stored text of 5 characters (after trimming right) that unscrambles to 3 means a zero byte
    // after 3 characters.
    const size_t stored = text::TrimRight(rc.Table.FieldText(rc.Record, *rc.Table.FindField(field))).size();
    if (texts[i].size() < stored) {
      faults.Add(Severity::Error, rc.Name + ": " + field + " holds a zero byte after " +
                                      std::to_string(texts[i].size()) + " characters: the answer is cut there");
    }
    const auto control = std::find_if(texts[i].begin(), texts[i].end(), text::IsControlByte);
    if (control != texts[i].end()) {
      // The position is 1-based: a control byte at the front is character 1.
      faults.Add(Severity::Error, rc.Name + ": " + field + " holds the control byte 0x" +
                                      text::Hex(static_cast<uint8_t>(*control), 2) + " at character " +
                                      std::to_string(control - texts[i].begin() + 1) + " after unscrambling");
    }
  }
}

// Each memo block is checked once, however many records point at it, and
// without reading the memo: a table whose records all share one large memo,
// or whose memos lack their end mark, is checked in time linear in its size.
class MemoVerdicts {
 public:
  explicit MemoVerdicts(const dbase::MemoFile& memo) : memo_(memo) {}
  // try_emplace adds a placeholder on the first request for a block, and only then runs
  // memo_.Check. Later requests return the stored verdict.
  DbaseError Of(uint32_t block) {
    const auto [it, added] = verdicts_.try_emplace(block, DbaseError::None);
    if (added) it->second = memo_.Check(block);
    return it->second;
  }
  const dbase::MemoFile& Memo() const { return memo_; }

 private:
  const dbase::MemoFile& memo_;
  std::unordered_map<uint32_t, DbaseError> verdicts_;
};

void CheckMemoBlock(const RecordContext& rc, const DbfField& blob, MemoVerdicts& verdicts, size_t memoSize,
                    RecordFaults& faults) {
  uint32_t block = 0;
  if (rc.Table.MemoBlock(rc.Record, blob, block) != DbaseError::None) {
    faults.Add(Severity::Error, rc.Name + ": " + std::string(lexicon::kBlobField) +
                                    " holds no memo block number: its media lookup answers \"*\"");
    return;
  }
  // A block number of 0 means the record has no media and is not a fault.
  if (block == 0) return;  // no media
  const DbaseError e = verdicts.Of(block);
  if (e == DbaseError::None) return;
  const dbase::MemoFile& memo = verdicts.Memo();
  // For a memo outside the file, its start tells the two cases apart. Block 10 with blocks of 512
  // starts at 5120: in a 4096-byte file it lies past the end, in a 6000-byte file it runs past it.
  const uint64_t start = uint64_t{block} * memo.BlockSize();
  std::string why = e != DbaseError::MemoOutsideFile ? dbase::DbaseErrorText(e)
                    : start >= memoSize              ? "it lies past the end of the memo file"
                                                     : "it runs past the end of the memo file";
  faults.Add(Severity::Error, rc.Name + ": memo block " + std::to_string(block) + ": " + why + " (" +
                                  std::to_string(memoSize) + " bytes, blocks of " + std::to_string(memo.BlockSize()) +
                                  "): its media lookup answers \"*\"");
}

// How often a long check tells how far it has come.
constexpr size_t kRecordsPerProgress = 4096;

// Walks only the visible records, so deleted ones are skipped. It reports progress at each record
// index that is a multiple of 4096 and once more at the end with the full count.
void CheckRecords(const DbfTable& table, const LexiconFields& fields, const dbase::MemoFile* memo, size_t memoSize,
                  const Progress& progress, Findings& out) {
  RecordFaults faults(out);
  std::optional<MemoVerdicts> verdicts;
  if (memo) verdicts.emplace(*memo);
  for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) {
    if (progress && r % kRecordsPerProgress == 0) progress(r, table.RecordCount());
    const std::string word = fields.Word ? text::Trim(table.FieldText(r, *fields.Word)) : std::string();
    const RecordContext rc{table, r,
                           "record " + std::to_string(r + 1) + " (\"" + text::EscapeControlBytes(word) + "\")"};
    // Checked only when the word field exists, since otherwise every word reads as blank.
    if (fields.Word && word.empty())
      faults.Add(Severity::Warning, rc.Name + ": the word is blank: no lookup finds this record");
    if (fields.TextAnswers) CheckAnswerTexts(rc, faults);
    if (fields.Blob && verdicts) CheckMemoBlock(rc, *fields.Blob, *verdicts, memoSize, faults);
  }
  if (progress) progress(table.RecordCount(), table.RecordCount());
  faults.Finish();
}

}  // namespace

// Reads and opens the table, reports its layout, size and deleted records, then checks fields, the
// memo file and each record in that order. Missing or unreadable tables stop the check after one
// error.
void CheckLexicon(DiscFiles& files, Findings& out, const Progress& progress) {
  std::vector<uint8_t> bytes;
  switch (files.Read(kTablePath, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing:
      out.Error(std::string("the lexicon table ") + kTablePath + " is missing: " + kNoAnswers);
      return;
    case ReadResult::Unreadable:
      out.Error(std::string("the lexicon table ") + kTablePath + " cannot be read: " + kNoAnswers);
      return;
  }
  DbfTable table;
  if (const DbaseError e = DbfTable::Open(bytes, table); e != DbaseError::None) {
    out.Error(std::string("the lexicon table ") + kTablePath + " cannot be read: " + dbase::DbaseErrorText(e) + ": " +
              kNoAnswers);
    return;
  }
  size_t visible = 0;
  // Counted with the same walk over visible records that the lookups use.
  for (size_t r = table.FirstVisible(); r < table.RecordCount(); r = table.NextVisible(r)) ++visible;
  out.Info(std::string("the lexicon table ") + kTablePath + ": " + LayoutName(table.Memo()) + ", " +
           std::to_string(table.RecordCount()) + " records, " + std::to_string(table.RecordCount() - visible) +
           " of them deleted (lookups pass over them)");
  if (table.Truncated()) {
    out.Error(std::string(kTablePath) + " is cut short: its header announces " +
              std::to_string(table.AnnouncedCount()) + " records, the file holds " +
              std::to_string(table.RecordCount()));
  }
  const LexiconFields fields = CheckFields(table, out);
  std::vector<uint8_t> memoBytes;
  dbase::MemoFile memo;
  // The && means the memo file is opened only when a usable memo field exists. memoBytes stays
  // empty otherwise, so the size passed on is 0.
  const bool memoOpen = fields.Blob && OpenMemo(files, table, memoBytes, memo, out);
  if (visible == 0) out.Warning(std::string(kTablePath) + " holds no records: " + kNoAnswers);
  CheckRecords(table, fields, memoOpen ? &memo : nullptr, memoBytes.size(), progress, out);
}

}  // namespace qrvl::discvalidator

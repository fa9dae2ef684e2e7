// What the validator needs of the course's UI text file, read piece by piece
// so that a huge file is never held: its size, its lines counted by the
// starter's rules (menu/UiTextTable), where a zero byte stops the starter,
// and which of the lines the starter reads hold more than blanks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "menu/UiLines.h"

namespace qrvl::discvalidator {

class UiTextScan {
 public:
  // Lines from 0 up to the last the starter reads.
  static constexpr int kKeptLines = menu::kLastUiLineRead + 1;

  void Feed(std::span<const uint8_t> piece);
  // After the last piece: a last line without a break counts.
  void Finish();

  uint64_t Size() const { return size_; }
  uint64_t LineCount() const { return lines_; }
  // The first zero byte, where the starter stops reading.
  std::optional<uint64_t> ZeroAt() const { return zeroAt_; }
  // Line n (below kKeptLines) holds a character other than a blank or a
  // control character.
  bool HasText(int n) const { return n >= 0 && n < kKeptLines && text_[static_cast<size_t>(n)]; }

 private:
  void EndLine();

  uint64_t size_ = 0;
  uint64_t lines_ = 0;
  std::optional<uint64_t> zeroAt_;
  bool pending_ = false;  // characters (or an empty line) seen since the last break
  bool afterCr_ = false;  // the last byte was a CR: a LF right after it ends no further line
  bool lineHasText_ = false;
  std::array<bool, kKeptLines> text_{};
};

}  // namespace qrvl::discvalidator

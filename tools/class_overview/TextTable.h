// Texts kept once however often they occur (the exercise names and the
// rehearsal items that the learners of a class share), each with a number.
// The texts lie in chunks that never move, and the index is one array of
// numbers (open addressing): a text costs its bytes and about 28 bytes more,
// with no allocation of its own, and Bytes() tells all the table holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qrvl::classoverview {

using TextId = uint32_t;

class TextTable {
 public:
  // The text's number, the same for the same bytes.
  TextId Intern(std::string_view text);
  std::string_view Text(TextId id) const { return texts_[id]; }
  size_t Size() const { return texts_.size(); }
  // The memory the table holds, roughly: its chunks, its list and its index.
  size_t Bytes() const;

 private:
  static constexpr size_t kChunk = size_t{64} << 10;

  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunkBytes_ = 0;  // of every chunk together
  char* next_ = nullptr;   // where the next text goes in the last chunk
  size_t free_ = 0;        // left in the last chunk
  // The slot where `text` is, or the empty one where it would go.
  size_t Slot(std::string_view text) const;
  void Grow();

  static constexpr TextId kEmpty = UINT32_MAX;

  std::vector<std::string_view> texts_;
  std::vector<TextId> slots_;  // a power of two long, at most half full
};

}  // namespace qrvl::classoverview

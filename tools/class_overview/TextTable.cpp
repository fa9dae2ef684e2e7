/*
 * Keeps each distinct text once and numbers it: Intern finds the text's slot in the index, and a
 * new text is copied into the current chunk or a fresh one, with its view appended to texts_,
 * whose position is the id. Grow rebuilds the index from texts_ alone, so ids and views stay
 * valid.
 */
#include "TextTable.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace qrvl::classoverview {

TextId TextTable::Intern(std::string_view text) {
  // Grows before probing, so the index stays at most half full after this text is added; the first
  // call makes 64 slots.
  if (slots_.size() < 2 * (texts_.size() + 1)) Grow();
  const size_t slot = Slot(text);
  if (slots_[slot] != kEmpty) return slots_[slot];
  std::string_view kept;
  // The empty text still gets an id, but it takes no chunk bytes.
  if (!text.empty()) {
    if (text.size() > free_) {
      // A text longer than a chunk gets one of its own.
      const size_t size = std::max(kChunk, text.size());
      chunks_.push_back(std::make_unique<char[]>(size));
      chunkBytes_ += size;
      next_ = chunks_.back().get();
      free_ = size;
    }
    std::memcpy(next_, text.data(), text.size());
    kept = std::string_view(next_, text.size());
    next_ += text.size();
    free_ -= text.size();
  }
  const auto id = static_cast<TextId>(texts_.size());
  texts_.push_back(kept);
  slots_[slot] = id;
  return id;
}

size_t TextTable::Slot(std::string_view text) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = std::hash<std::string_view>{}(text)&mask;
  while (slots_[slot] != kEmpty && texts_[slots_[slot]] != text) slot = (slot + 1) & mask;
  return slot;
}

void TextTable::Grow() {
  slots_.assign(std::max<size_t>(64, slots_.size() * 2), kEmpty);
  // Every id is put back into the new, larger index; the texts themselves are not moved.
  for (TextId id = 0; id < texts_.size(); ++id) slots_[Slot(texts_[id])] = id;
}

size_t TextTable::Bytes() const {
  return chunkBytes_ + chunks_.capacity() * sizeof(chunks_[0]) + texts_.capacity() * sizeof(std::string_view) +
         slots_.capacity() * sizeof(TextId);
}

}  // namespace qrvl::classoverview

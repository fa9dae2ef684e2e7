#include "TextTable.h"

#include <algorithm>
#include <cstring>

namespace qrvl::classoverview {

TextId TextTable::Intern(std::string_view text) {
  if (const auto found = ids_.find(text); found != ids_.end()) return found->second;
  std::string_view kept;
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
  ids_.emplace(kept, id);
  return id;
}

size_t TextTable::Bytes() const {
  // A node of the index: the view, the number, the link and the hash, as the allocator rounds them.
  constexpr size_t kNode = 48;
  return chunkBytes_ + chunks_.capacity() * sizeof(chunks_[0]) + texts_.capacity() * sizeof(std::string_view) +
         ids_.size() * kNode + ids_.bucket_count() * sizeof(void*);
}

}  // namespace qrvl::classoverview

/*
 * Records puts, removals and a comment, then builds a new archive in one pass. Build copies each
 * old entry whose name was not dropped as raw bytes, then appends the pending puts in the order
 * they were made, then sets the comment. Apply reopens the result and counts its entries before
 * handing it out.
 */
#include "zip/ZipEdit.h"

#include <algorithm>

namespace qrvl::zip {

bool IsPlainEntryName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos;
}

void ZipEdit::ForgetPut(std::string_view name) {
  std::erase_if(puts_, [&](const NewEntry& e) { return e.Name == name; });
}

bool ZipEdit::Dropped(std::string_view name) const {
  return std::find(dropped_.begin(), dropped_.end(), name) != dropped_.end();
}

void ZipEdit::Put(std::string name, std::vector<uint8_t> data, EntryOptions options) {
  // A second Put of the same name replaces the pending one, so at most one entry per put name is
  // written.
  ForgetPut(name);
  // Putting a name also drops it, so old entries of that name are never copied next to the new
  // one.
  if (!Dropped(name)) {
    dropped_.push_back(name);
  }
  puts_.push_back({std::move(name), std::move(data), std::move(options)});
}

void ZipEdit::Remove(std::string name) {
  ForgetPut(name);
  if (!Dropped(name)) {
    dropped_.push_back(std::move(name));
  }
}

void ZipEdit::SetComment(std::string comment) { comment_ = std::move(comment); }

ZipError ZipEdit::Build(std::span<const uint8_t> archive, const RandomSource& random, std::vector<uint8_t>& out,
                        size_t& expectedEntries) const {
  // Names are checked before the old archive is read, so a bad name fails without any copying.
  for (const NewEntry& e : puts_) {
    if (!IsPlainEntryName(e.Name)) {
      return ZipError::BadFormat;
    }
  }
  ZipReader old;
  if (!archive.empty()) {
    if (ZipError err = old.Open(archive); err != ZipError::None) {
      return err;
    }
  }
  ZipWriter writer(random);
  for (size_t i = 0; i < old.Entries().size(); ++i) {
    if (Dropped(old.Entries()[i].Name)) {
      continue;
    }
    if (ZipError err = writer.AddRawEntry(old, i); err != ZipError::None) {
      return err;
    }
  }
  for (const NewEntry& e : puts_) {
    if (ZipError err = writer.AddEntry(e.Name, e.Data, e.Options); err != ZipError::None) {
      return err;
    }
  }
  // An explicit comment wins, even an empty one; otherwise the old archive's comment is kept.
  if (ZipError err = writer.SetComment(comment_ ? *comment_ : old.Comment()); err != ZipError::None) {
    return err;
  }
  expectedEntries = writer.EntryCount();
  out = writer.Finish();
  return ZipError::None;
}

ZipError ZipEdit::Apply(std::span<const uint8_t> archive, std::vector<uint8_t>& out, const RandomSource& random) const {
  out.clear();
  std::vector<uint8_t> result;
  size_t expected = 0;
  ZipError err = Build(archive, random, result, expected);
  if (err == ZipError::None) {
    // The caller replaces its only copy with this: read it back once before
    // handing it over.
    ZipReader check;
    err = check.Open(result);
    // A readable result with a different entry count still counts as a failed edit.
    if (err == ZipError::None && check.Entries().size() != expected) {
      err = ZipError::BadFormat;
    }
  }
  if (err == ZipError::None) {
    out = std::move(result);
  }
  return err;
}

}  // namespace qrvl::zip

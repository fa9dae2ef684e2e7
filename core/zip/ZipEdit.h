// Editing an archive by building a new one: entries added or replaced by
// name, entries deleted, the comment set. Every entry not touched is copied
// raw, so nothing is unpacked, re-packed or lost; when anything cannot be
// copied the edit fails as a whole and the caller keeps its old file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

namespace qrvl::zip {

// Entry names of edited archives have no folder part: not empty, no '/' or '\'.
bool IsPlainEntryName(std::string_view name);

class ZipEdit {
 public:
  // Adds the entry, replacing every entry of that name; it goes after the
  // entries that are kept. The changes apply in the order they are made.
  void Put(std::string name, std::vector<uint8_t> data, EntryOptions options = {});
  // Deletes every entry of that name; a name that is not there is no error.
  void Remove(std::string name);
  // Without this the old archive's comment is kept.
  void SetComment(std::string comment);

  // Builds the edited archive from `archive` (no bytes: a new archive).
  // Errors: those of reading or copying the old archive, BadFormat for a name
  // that IsPlainEntryName refuses, Unsupported for what does not fit a zip
  // without zip64. On error `out` is left empty.
  ZipError Apply(std::span<const uint8_t> archive, std::vector<uint8_t>& out,
                 const RandomSource& random = SystemRandomSource()) const;

 private:
  struct NewEntry {
    std::string Name;
    std::vector<uint8_t> Data;
    EntryOptions Options;
  };

  void ForgetPut(std::string_view name);
  bool Dropped(std::string_view name) const;
  ZipError Build(std::span<const uint8_t> archive, const RandomSource& random, std::vector<uint8_t>& out,
                 size_t& expectedEntries) const;

  std::vector<NewEntry> puts_;
  std::vector<std::string> dropped_;  // old entries not to copy
  std::optional<std::string> comment_;
};

}  // namespace qrvl::zip

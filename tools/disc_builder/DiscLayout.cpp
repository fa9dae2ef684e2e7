/*
 * Builds the list of what goes on the disc from a course folder and serves it to the validator's
 * checks as a DiscFiles. AddCourse walks the folder and records each file and each empty folder
 * under a backslash-separated disc path. Put then places root files over any entry of the same
 * name in another letter case. entries_ holds entries by exact disc path, and upper_ maps each
 * upper-cased path to the first spelling added, so Lookup, Find, FileExists and Read answer letter
 * case aside. Read loads a source file's bytes only when asked.
 */
#include "DiscLayout.h"

#include <fstream>
#include <system_error>

#include "text/AnsiText.h"

namespace qrvl::discbuilder {

namespace fs = std::filesystem;
using discvalidator::ReadResult;

namespace {

// No course file comes near this; the checks do not read a larger one.
constexpr uintmax_t kLargestRead = uintmax_t{1} << 30;

// Done when a name from the course can stand on the disc; else why not.
tools::Outcome<> FitsOnDisc(const std::string& name) {
  // Each path part is tested on its own, so a file named "a\b" is refused here rather than read as
  // two folders on the disc.
  for (char c : name) {
    if (c == '\\') return tools::Fail("a backslash separates folders on Windows");
    if (c == '\n' || c == '\r') return tools::Fail("a line break cannot stand in a name on Windows");
  }
  return tools::Done();
}

}  // namespace

tools::Outcome<> DiscLayout::AddCourse(const fs::path& course, discvalidator::Findings& out) {
  std::error_code ec;
  if (!fs::is_directory(course, ec))
    return tools::Fail(fs::exists(course, ec) ? "it is not a folder" : "there is no such folder");
  fs::recursive_directory_iterator it(course, ec), end;
  if (ec) return tools::Fail(ec.message());
  // increment(ec), unlike ++, lets an unreadable folder end the walk with its message instead of
  // throwing.
  for (; it != end; it.increment(ec)) {
    if (ec) return tools::Fail(ec.message());
    // Lexically: relative() would follow links and give a link the name of its target.
    const fs::path rel = it->path().lexically_relative(course);
    std::string discPath;
    tools::Outcome<> fits = tools::Done();
    // The course file "UI/texts/UI.txt" gives the disc path "\UI\texts\UI.txt"; the loop stops at
    // the first part that cannot stand on the disc.
    for (const fs::path& part : rel) {
      fits = FitsOnDisc(part.string());
      if (!fits) break;
      discPath += "\\" + part.string();
    }
    if (!fits) {
      out.Error(text::EscapeControlBytes(rel.string()) + " cannot go on the disc: " + fits.Message());
      // A refused folder is not entered, so nothing below it gets a finding of its own.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    const fs::file_status status = it->status(ec);  // through a symbolic link
    if (fs::is_directory(status)) {
      if (it->is_symlink(ec)) {
        out.Warning(text::EscapeControlBytes(discPath) + " is a link to a folder: left out (copy the folder in)");
        it.disable_recursion_pending();
      } else if (fs::is_empty(it->path(), ec)) {
        Add({discPath, it->path(), true, 0});
      }
    } else if (fs::is_regular_file(status)) {
      // A link to a file is recorded with its target as the source, so the size and bytes are the
      // target's.
      const fs::path source = it->is_symlink(ec) ? fs::canonical(it->path(), ec) : it->path();
      Add({discPath, source, false, fs::file_size(source, ec)});
    } else {
      out.Warning(text::EscapeControlBytes(discPath) + " is not a file (a broken link or a special file): left out");
    }
  }
  return tools::Done();
}

void DiscLayout::Add(DiscEntry entry) {
  // emplace keeps an existing key, so upper_ keeps the first spelling when two paths differ only
  // in case.
  upper_.emplace(text::UpperAscii(entry.DiscPath), entry.DiscPath);
  entries_[entry.DiscPath] = std::move(entry);
}

void DiscLayout::Put(const std::string& discPath, const fs::path& source, std::string* replaced) {
  const std::string upper = text::UpperAscii(discPath);
  // Every spelling of the name goes, so that Windows finds this one.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (text::UpperAscii(it->first) == upper) {
      if (replaced != nullptr) *replaced = it->first;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  // Dropping the upper_ key lets Add record the new spelling as the one that case-blind lookups
  // find.
  upper_.erase(upper);
  std::error_code ec;
  Add({discPath, source, false, fs::file_size(source, ec)});
}

const DiscEntry* DiscLayout::Lookup(const std::string& discPath) const {
  auto exact = entries_.find(discPath);
  if (exact != entries_.end()) return &exact->second;
  auto spelled = upper_.find(text::UpperAscii(discPath));
  if (spelled == upper_.end()) return nullptr;
  auto it = entries_.find(spelled->second);
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> DiscLayout::Find(const std::string& discPath) const {
  const DiscEntry* e = Lookup(discPath);
  // Empty folders are not files: Find, FileExists and Read all treat them as missing.
  if (e == nullptr || e->EmptyFolder) return std::nullopt;
  return e->DiscPath;
}

std::vector<DiscEntry> DiscLayout::Entries() const {
  std::vector<DiscEntry> list;
  for (const auto& [path, entry] : entries_) list.push_back(entry);
  return list;
}

discvalidator::DiscPaths DiscLayout::Paths() const {
  discvalidator::DiscPaths paths;
  for (const auto& [path, entry] : entries_)
    if (!entry.EmptyFolder) paths.push_back(path);
  return paths;
}

bool DiscLayout::FileExists(const std::string& path) { return Find(path).has_value(); }

ReadResult DiscLayout::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const DiscEntry* e = Lookup(path);
  if (e == nullptr || e->EmptyFolder) return ReadResult::Missing;
  std::error_code ec;
  const uintmax_t size = fs::file_size(e->Source, ec);
  // The size bound keeps a source larger than 1 GiB from being loaded whole into memory.
  if (ec || size > kLargestRead) return ReadResult::Unreadable;
  std::ifstream in(e->Source, std::ios::binary);
  bytes.resize(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    bytes.clear();
    return ReadResult::Unreadable;
  }
  return ReadResult::Ok;
}

}  // namespace qrvl::discbuilder

// Files in the command-line tools, which run on Linux and on Windows from the
// same sources and so use the C library's files, with the path rules of the
// system they run on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace qrvl::tools {

// The file's bytes appended to a cleared container of bytes or chars. False
// when the file cannot be opened or a read fails.
template <typename Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// True when `path` can be opened for reading.
bool FileExists(const std::string& path);

// Writes `bytes` as `path`: first as "<path>.part", which is then renamed, so
// a failed write leaves no half file under the name (and an earlier file of
// that name stays whole). An existing file is replaced only when `replace`.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool replace);

// '/' everywhere; on Windows '\' as well.
bool IsPathSeparator(char c);

// `name` inside `folder`, with the system's separator where one is needed. On
// Windows "C:" stays drive-relative ("C:name").
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace qrvl::tools

// Reading a whole file in the command-line tools, which run on Linux and on
// Windows from the same sources and so use the C library's files.
#pragma once

#include <cstdio>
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

}  // namespace qrvl::tools

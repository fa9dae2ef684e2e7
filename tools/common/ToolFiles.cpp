#include "ToolFiles.h"

namespace qrvl::tools {

bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool replace) {
  // POSIX's rename would replace the file without asking.
  if (!replace && FileExists(path)) return false;
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(part.c_str());
    return false;
  }
#ifdef _WIN32
  // Windows' rename does not replace a file: the old one goes first.
  if (replace) std::remove(path.c_str());
#endif
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsPathSeparator(folder.back())) return folder + name;
#ifdef _WIN32
  if (folder.back() == ':') return folder + name;
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

}  // namespace qrvl::tools

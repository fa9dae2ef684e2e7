// File system operations on 8-bit paths of the system code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvl::win {

bool FileExists(const std::string& path);       // a file, not a folder
bool DirectoryExists(const std::string& path);
// The whole file; throws PlatformError naming the file when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Full path of the running program file.
std::string ProgramFileName();

}  // namespace qrvl::win

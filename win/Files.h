// File system operations on 8-bit paths of the system code page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qrvl::win {

bool FileExists(const std::string& path);  // a file, not a folder
bool DirectoryExists(const std::string& path);
// The whole file; throws PlatformError naming the file when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The same for callers whose answer to any failure is a result, not an error.
bool TryReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
// Creates the file, or empties an existing one, and writes exactly `bytes`.
// False when it cannot be created, written or closed; a file cut short by a
// failed write stays, for the caller to delete when a part is of no use.
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);
// Writes all of `bytes` to an open file, in as many calls as it takes. False
// when a call fails or writes nothing; `written` says how much got there.
bool WriteAllBytes(HANDLE file, std::span<const uint8_t> bytes, size_t& written);
// Full path of the running program file.
std::string ProgramFileName();

}  // namespace qrvl::win

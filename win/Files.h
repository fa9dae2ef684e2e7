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
// The same for a file that must not exist yet: false when it does (or cannot
// be made), so a name another program took meanwhile is never overwritten.
bool WriteNewFileBytes(const std::string& path, std::span<const uint8_t> bytes);
// The path with every part in its long form (short names such as PROGRA~1
// spelled out); empty when the file or a folder on the way is not there.
std::string LongPathName(const std::string& path);
// Deletes the files in `folder` whose names match `mask` (wildcards, any
// letter case); folders and files that cannot be deleted are passed over.
void DeleteFilesMatching(const std::string& folder, const std::string& mask);
// Writes all of `bytes` to an open file, in as many calls as it takes. False
// when a call fails or writes nothing; `written` says how much got there.
bool WriteAllBytes(HANDLE file, std::span<const uint8_t> bytes, size_t& written);
// Full path of the running program file.
std::string ProgramFileName();

}  // namespace qrvl::win

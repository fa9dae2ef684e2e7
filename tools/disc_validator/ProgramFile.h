// What a Windows program file on a disc tells without running it: the
// machine it is built for, whether it is a DLL, and its resources (the
// player components a program carries, their version information). Read
// from bytes that may be damaged anywhere: every field is bounds-checked.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Outcome.h"

namespace qrvl::discvalidator {

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;
inline constexpr uint16_t kSubsystemGui = 2;
inline constexpr uint16_t kSubsystemConsole = 3;
inline constexpr uint32_t kResourceRcData = 10;
inline constexpr uint32_t kResourceVersion = 16;

struct ProgramFile {
  uint16_t Machine = 0;
  uint16_t Subsystem = 0;
  bool IsDll = false;
  // Resources named by number, first language of each: (type, id) to the
  // data, a view into the bytes the file was read from.
  std::map<std::pair<uint32_t, uint32_t>, std::span<const uint8_t>> Resources;

  std::optional<std::span<const uint8_t>> Resource(uint32_t type, uint32_t id) const;
};

// The program file `bytes` hold, when they are one of the PE format (its
// headers, sections and resource tree whole); else fails with what is wrong
// with them.
tools::Outcome<ProgramFile> ReadProgramFile(std::span<const uint8_t> bytes);

// "32-bit x86", "64-bit x64" or the number in hexadecimal.
std::string MachineName(uint16_t machine);

// A value of the first string table of a version resource (VS_VERSIONINFO),
// such as "ProductVersion"; nothing when the block does not hold it. The text
// is UTF-16 in the file; characters above 0xFF become '?'.
std::optional<std::string> VersionString(std::span<const uint8_t> versionResource, std::string_view key);

}  // namespace qrvl::discvalidator

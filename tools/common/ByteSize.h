// Sizes in bytes as the tools print them. Three forms, each where users
// have met it: the exact count where a limit is told, units of 1024 with
// their IEC names for disc images and what they hold, and the class
// overview's short column.
#pragma once

#include <cstdint>
#include <string>

namespace qrvl::tools {

// "1 byte", "4096 bytes": exact, for a limit the user must keep to.
std::string ByteCount(uint64_t bytes);

// "812 bytes", "9.0 MiB", "15.6 GiB" (units of 1024, up to TiB).
std::string ByteSize(uint64_t bytes);

// "1 byte", "812 bytes", "4.1 KB", "2.3 MB" (1 KB = 1024 bytes; nothing
// larger than MB).
std::string ShortByteSize(uint64_t bytes);

}  // namespace qrvl::tools

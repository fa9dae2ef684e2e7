#include "ByteSize.h"

#include <cstdio>
#include <initializer_list>

namespace qrvl::tools {

namespace {

// `bytes` (1024 or more) in the largest of `units` (each 1024 times the
// one before, the first 1024 bytes) that leaves a value below 1024, with
// one decimal.
std::string Scaled(uint64_t bytes, std::initializer_list<const char*> units) {
  double value = static_cast<double>(bytes) / 1024;
  auto unit = units.begin();
  while (value >= 1024 && unit + 1 != units.end()) value /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, *unit);
  return text;
}

}  // namespace

std::string ByteCount(uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

std::string ByteSize(uint64_t bytes) {
  if (bytes < 1024) return ByteCount(bytes);
  return Scaled(bytes, {"KiB", "MiB", "GiB", "TiB"});
}

std::string ShortByteSize(uint64_t bytes) {
  if (bytes < 1024) return ByteCount(bytes);
  return Scaled(bytes, {"KB", "MB"});
}

}  // namespace qrvl::tools

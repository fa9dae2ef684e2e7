/*
 * Reads one "bytes=first-last" or "bytes=-suffix" Range value against the file size and gives a
 * kind with inclusive bounds. A value it cannot read falls back to the whole file. A start at or
 * past the end, a zero suffix, or a suffix on an empty file gives Unsatisfiable.
 */
#include "web/ByteRange.h"

#include <limits>

namespace qrvl::web {

namespace {

// Digits only, no sign or blanks; false when empty or beyond 2^63 - 1.
bool ParseNumber(std::string_view s, uint64_t& value) {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // Nineteen digits stay below 2^64 without wrapping, so the check against 2^63 - 1 sees the true
  // value.
  if (s.empty() || s.size() > 19) return false;
  uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > kMax) return false;
  value = v;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

ByteRange ParseByteRange(std::string_view header, bool hasHeader, uint64_t size) {
  ByteRange whole;
  if (!hasHeader) return whole;
  header = Trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return whole;
  const std::string_view spec = Trim(header.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;  // several ranges: the whole file
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view firstText = Trim(spec.substr(0, dash));
  const std::string_view lastText = Trim(spec.substr(dash + 1));
  ByteRange r;
  r.Kind = RangeKind::Partial;
  if (firstText.empty()) {  // "-N": the last N bytes
    uint64_t suffix = 0;
    if (!ParseNumber(lastText, suffix)) return whole;
    if (suffix == 0 || size == 0) return ByteRange{RangeKind::Unsatisfiable, 0, 0};
    // With size 100, "-30" gives 70..99 and "-500" gives 0..99.
    r.First = suffix >= size ? 0 : size - suffix;
    r.Last = size - 1;
    return r;
  }
  if (!ParseNumber(firstText, r.First)) return whole;
  if (lastText.empty()) {
    // An open end runs to the last byte. For an empty file the start 0 then fails the start check
    // below.
    r.Last = size == 0 ? 0 : size - 1;
  } else if (!ParseNumber(lastText, r.Last) || r.Last < r.First) {
    return whole;
  }
  if (r.First >= size) return ByteRange{RangeKind::Unsatisfiable, 0, 0};
  // An end past the file is clamped: "bytes=90-200" on 100 bytes gives 90..99.
  if (r.Last >= size) r.Last = size - 1;
  return r;
}

}  // namespace qrvl::web

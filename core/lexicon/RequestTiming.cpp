/*
 * Writes and reads one timing line per request and sums up reply times. The kNumbers table drives
 * both FormatRequestTiming and ParseRequestTiming, so the numbers are written and expected in the
 * same order. The parser accepts exactly the tag, kind, depth and those seven numbers in that
 * order, and nothing more.
 */
#include "lexicon/RequestTiming.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace qrvl::lexicon {
namespace {

constexpr std::string_view kTag = "timing";

// The numeric fields in the order they are written.
struct NumberField {
  std::string_view Name;
  // A member pointer lets one loop reach each double of a RequestTiming.
  double RequestTiming::*Value;
};
constexpr NumberField kNumbers[] = {
    {"at", &RequestTiming::AtMs},         {"service", &RequestTiming::ServiceMs}, {"flush", &RequestTiming::FlushMs},
    {"rename", &RequestTiming::RenameMs}, {"reply", &RequestTiming::ReplyMs},     {"nested", &RequestTiming::NestedMs},
    {"total", &RequestTiming::TotalMs},
};

bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  // std::from_chars for double is missing from some of our toolchains' libraries.
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}

}  // namespace

std::string RequestKind(std::string_view request) {
  const size_t tab = request.find('\t');
  if (tab == std::string_view::npos) return "?";
  // For "x\ts\ty" the kind is "S"; with no second tab the length wraps large and substr takes the
  // rest.
  std::string kind(request.substr(tab + 1, request.find('\t', tab + 1) - tab - 1));
  for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return kind.empty() ? "?" : kind;
}

std::string LatencyFigures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto rank = [&ms](double p) {
    if (ms.empty()) return 0.0;
    // Nearest rank: of 10 values, p 0.99 gives ceil(9.9) = 10, the tenth; p 0.5 gives the fifth.
    const auto at = static_cast<size_t>(std::ceil(p * static_cast<double>(ms.size())));
    return ms[std::max<size_t>(at, 1) - 1];
  };
  char text[120];
  std::snprintf(text, sizeof text, "p50 %.1f ms, p99 %.1f ms, max %.1f ms", rank(0.50), rank(0.99), rank(1.0));
  return text;
}

std::string FormatRequestTiming(const RequestTiming& timing) {
  std::string line(kTag);
  line += "\tkind=" + timing.Kind + "\tdepth=" + std::to_string(timing.Depth);
  for (const NumberField& f : kNumbers) {
    char number[32];
    // Three decimals: a value read back may differ from the written one by up to 0.0005 ms.
    std::snprintf(number, sizeof number, "%.3f", timing.*f.Value);
    line += "\t" + std::string(f.Name) + "=" + number;
  }
  return line;
}

bool ParseRequestTiming(std::string_view line, RequestTiming& timing) {
  RequestTiming parsed;
  size_t at = 0;
  const auto next = [&line, &at](std::string_view& field) {
    if (at > line.size()) return false;
    const size_t tab = line.find('\t', at);
    field = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
    // Past the last field `at` becomes size + 1, which the next call and the end check take as no
    // more fields.
    at = tab == std::string_view::npos ? line.size() + 1 : tab + 1;
    return true;
  };
  const auto value = [&next](std::string_view name, std::string_view& text) {
    std::string_view field;
    if (!next(field) || !field.starts_with(name) || field.size() <= name.size() || field[name.size()] != '=')
      return false;
    text = field.substr(name.size() + 1);
    return true;
  };
  std::string_view field;
  if (!next(field) || field != kTag) return false;
  if (!value("kind", field) || field.empty() || field.find('=') != std::string_view::npos) return false;
  parsed.Kind = std::string(field);
  if (!value("depth", field)) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed.Depth);
  // The whole field must be a decimal integer of at least 1.
  if (error != std::errc() || end != field.data() + field.size() || parsed.Depth < 1) return false;
  for (const NumberField& f : kNumbers) {
    if (!value(f.Name, field) || !ParseNumber(field, parsed.*f.Value)) return false;
  }
  if (at <= line.size()) return false;  // more fields than written
  timing = std::move(parsed);
  return true;
}

}  // namespace qrvl::lexicon

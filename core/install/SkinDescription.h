// The description of the installer's skin: "[Section]" lines, then
// "Key=value" lines; colours are "R,G,B". Blank lines and lines that begin
// with ';' are passed over, as is a line without '='; names and values are
// trimmed. It comes from the program's resources, and the parsing is kept
// apart from the drawing so that it can be tested (and fuzzed) anywhere.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qrvl::install {

struct SkinColour {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const SkinColour&) const = default;
};

class SkinDescription {
 public:
  static SkinDescription Parse(std::string_view description);

  // The value of Key in [Section], or `fallback` when there is none.
  std::string Text(const std::string& section, const std::string& key, const std::string& fallback) const;
  // "R,G,B" (each taken modulo 256); nothing when the value is not of that form.
  std::optional<SkinColour> Colour(const std::string& section, const std::string& key) const;
  // A whole number; nothing when the value is not one.
  std::optional<int> Number(const std::string& section, const std::string& key) const;

  const std::map<std::pair<std::string, std::string>, std::string>& Values() const { return values_; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;  // (section, key) -> value
};

}  // namespace qrvl::install

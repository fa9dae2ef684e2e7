/*
 * Parses the skin text once into a map keyed by (section, key). The typed getters read it through
 * Text with an empty fallback.
 */
#include "install/SkinDescription.h"

#include <sstream>

#include "text/AnsiText.h"

namespace qrvl::install {

SkinDescription SkinDescription::Parse(std::string_view description) {
  SkinDescription skin;
  std::istringstream in{std::string(description)};
  std::string line, section;
  while (std::getline(in, line)) {
    line = text::Trim(line);
    if (line.empty() || line[0] == ';') continue;
    // A header lasts until the next one, and keys before any header go under the empty section
    // name. Only the whole line is trimmed, so "[ A ]" names the section " A ".
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits, so a value may contain '='; a repeated key in one section
    // overwrites the earlier value.
    skin.values_[{section, text::Trim(line.substr(0, eq))}] = text::Trim(line.substr(eq + 1));
  }
  return skin;
}

std::string SkinDescription::Text(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
  const auto it = values_.find({section, key});
  return it == values_.end() ? fallback : it->second;
}

std::optional<SkinColour> SkinDescription::Colour(const std::string& section, const std::string& key) const {
  int r = 0, g = 0, b = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(Text(section, key, ""));
  // Extraction skips blanks before numbers and commas, so "12 , 34,56" reads; anything after the
  // blue value is ignored.
  if (!(in >> r >> c1 >> g >> c2 >> b) || c1 != ',' || c2 != ',') return std::nullopt;
  // The mask gives the modulo: 256 becomes 0 and -1 becomes 255.
  return SkinColour{static_cast<uint8_t>(r & 255), static_cast<uint8_t>(g & 255), static_cast<uint8_t>(b & 255)};
}

std::optional<int> SkinDescription::Number(const std::string& section, const std::string& key) const {
  int32_t v = 0;
  if (!text::TryParseInt32(Text(section, key, ""), v)) return std::nullopt;
  return v;
}

}  // namespace qrvl::install

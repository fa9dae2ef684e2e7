// libFuzzer target: the installer's skin description.
//
// Input: a description as the installer's resources would hold it. It is
// parsed, and every value it holds is read as text, colour and number.
//
// Besides finding crashes, it checks that the description written out again
// from what was parsed parses to the same values (abort() otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "install/SkinDescription.h"
#include "text/AnsiText.h"

using namespace qrvl::install;
using qrvl::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SkinDescription skin = SkinDescription::Parse(text);
  std::string written;
  std::string section;
  bool first = true;
  for (const auto& [name, value] : skin.Values()) {
    Check(skin.Text(name.first, name.second, "") == value);
    skin.Colour(name.first, name.second);
    skin.Number(name.first, name.second);
    // Names and values come out trimmed, with no line break in them.
    Check(qrvl::text::Trim(name.second) == name.second && qrvl::text::Trim(value) == value);
    if (first || name.first != section) {
      written += "[" + name.first + "]\n";
      section = name.first;
      first = false;
    }
    written += name.second + "=" + value + "\n";
  }
  // Entries before any section header belong to the section "": that is how
  // the written form begins, with "[]".
  const SkinDescription again = SkinDescription::Parse(written);
  Check(again.Values() == skin.Values());
  return 0;
}

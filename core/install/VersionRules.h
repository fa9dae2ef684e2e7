// Versions of the player components: the text read from a file's version
// information, packed into one number so that a larger number is newer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrvl::install {

inline constexpr std::string_view kNoVersion = "n/a";

// Every "," becomes "." and every blank goes: "1, 7, 9, 116" reads 1.7.9.116.
[[nodiscard]] std::string NormalizeVersionText(std::string_view text);

// Packs a version: the major as it stands, then minor and release as two
// digits each and the build as three. Versions of two or three components pack
// to small numbers (1.7 gives 1, 1.7.9 gives 107). Nothing when the packed
// digits are not a 32-bit decimal number (1.7.9.1.2, 1.7.9.116b, 300.7.9.116).
[[nodiscard]] std::optional<int32_t> VersionToNumber(std::string_view version);

// (clang-format misreads an attribute on an enum)
// clang-format off
enum class [[nodiscard]] InstallDecision {Install, UpToDate, InstalledIsNewer};
// clang-format on

// For a target that exists, from the two packed numbers.
[[nodiscard]] InstallDecision DecideByNumbers(int32_t installed, int32_t carried);

// The query path of a string value in a version block for the first
// translation: \StringFileInfo\<lang><codepage>\<name>, four upper-case hex digits each.
[[nodiscard]] std::string VersionStringPath(uint16_t language, uint16_t codePage, std::string_view valueName);

}  // namespace qrvl::install

// The raw-data resources a program carries: the component archives, the
// installer's skin description.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace qrvl::win {

// The bytes of the raw-data resource (RT_RCDATA) with the numeric id in the
// module; empty when it has none, or an empty one. The bytes live as long as
// the module stays loaded.
[[nodiscard]] std::span<const uint8_t> RawDataResource(HMODULE module, int id);

}  // namespace qrvl::win

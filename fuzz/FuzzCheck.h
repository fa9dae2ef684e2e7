// What the fuzz targets assert beyond "no crash": a property that fails
// aborts, which libFuzzer reports and saves like a crash.
#pragma once

#include <cstdlib>

namespace qrvl::fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace qrvl::fuzz

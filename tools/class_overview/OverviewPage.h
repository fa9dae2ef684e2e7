// The class overview as one HTML file that needs nothing else: its style and
// its charts (inline SVG) are in it, it reads without script, keeps its
// table headers in view while scrolling, and prints on A4.
#pragma once

#include <string>

#include "ClassOverview.h"
#include "OverviewOutput.h"

namespace qrvl::classoverview {

struct PageFacts {
  std::string Made;        // when the page was made, as shown
  size_t FilesLooked = 0;  // report files found and read or tried
};

// How many rehearsal items the bar chart shows; the rest are counted below it.
inline constexpr size_t kChartItems = 40;

// False when the sink failed.
bool WritePage(const ClassOverview& overview, const PageFacts& facts, BufferedOutput& out);

// One record per learner and exercise (a learner without results gets one
// with the exercise fields empty), UTF-8 with a byte order mark, CRLF.
bool WriteTable(const ClassOverview& overview, BufferedOutput& out);

}  // namespace qrvl::classoverview

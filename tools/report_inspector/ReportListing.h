// The report as the inspector lists it: keys, rehearsal list, result files
// by base with size and CRC check, other entries.
#pragma once

#include <string>

#include "ReportInspection.h"
#include "ReportRules.h"

namespace qrvl::reportinspector {

// Lines ending in "\n"; names and texts from the report with their control
// bytes written as \xNN.
std::string FormatListing(const ReportInspection& inspection, const ReportContents& contents);

// One entry's line: name, size, CRC and whether the data matched it.
std::string FormatEntry(const InspectedEntry& entry);

}  // namespace qrvl::reportinspector

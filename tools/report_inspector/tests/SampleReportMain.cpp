// sample_report OUT.qrvlrpt: writes the sample report (SampleReports.h), as
// the starter would save it, for the inspector command's test.
#include <cstdio>

#include "SampleReports.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_report OUT.qrvlrpt\n");
    return 2;
  }
  const std::vector<uint8_t> report = qrvl::reportinspector::test::MakeSampleReport();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 3;
  const bool written = std::fwrite(report.data(), 1, report.size(), f) == report.size();
  return std::fclose(f) == 0 && written ? 0 : 3;
}

// Saved reports made by our own writer: the starter's report session over
// files in memory, with a fixed random source so the same report gives the
// same bytes. Used by the inspector's tests, its command's test and the
// fuzz target's seeds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lexicon/MemoryReportFiles.h"
#include "lexicon/ReportSession.h"

namespace qrvl::reportinspector::test {

struct SampleResult {
  std::string Base;
  std::string Content;
};

struct SampleReportSpec {
  std::string Key1 = "learner 7";
  std::string Key2 = "course A";
  std::vector<std::pair<std::string, std::string>> Rehearsal = {{"huis", "house"}, {"kat", "cat"}};
  std::vector<SampleResult> Results = {
      {"ex1", "first result"}, {"ex1", "second result"}, {"les_2", "a result of lesson 2, " + std::string(300, 'x')}};
};

inline void SampleRandom(std::span<uint8_t> out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(31 * i + 7);
}

// The report archive after the player opened the report, added the rehearsal
// entries and stored the result files, in that order.
inline std::vector<uint8_t> MakeSampleReport(const SampleReportSpec& spec = {}) {
  const std::string folder = "C:\\Temp\\Quorvel\\";
  const std::string result = "C:\\Player\\result.txt";
  lexicon::MemoryReportFiles files;
  lexicon::ReportSession session{lexicon::ReportSessionSetup{&files, [folder] { return folder; }, SampleRandom, {}}};
  // A writer that fails here is a broken build, not a test result.
  if (session.OpenReport(spec.Key1, spec.Key2, "4242") != lexicon::kReplyOk) std::abort();
  for (const auto& [first, second] : spec.Rehearsal) session.AddRehearsalEntry(first, second);
  for (const SampleResult& r : spec.Results) {
    files.Files[result] = std::vector<uint8_t>(r.Content.begin(), r.Content.end());
    if (session.StoreReportEntry(r.Base, result) != lexicon::kReplyOk) std::abort();
  }
  return files.Files.at(session.ReportPath());
}

}  // namespace qrvl::reportinspector::test

// The content check the starter makes before anything else.
#include "Checks.h"
#include "startup/StartupRules.h"

namespace qrvl::discvalidator {

namespace {

constexpr const char* kStarterProgram = "\\Start.exe";

}  // namespace

bool CheckRequiredFiles(DiscFiles& files, bool& testOnly, Findings& out) {
  const auto exists = [&files](const std::string& path) { return files.FileExists(path); };
  // The starter's own decision, from the root "" so the paths stay relative.
  const startup::ContentCheck check = startup::CheckContentFiles("", exists);
  // It does not say which file is missing; the publisher needs to know.
  for (std::string_view rel : startup::kRequiredContentFiles) {
    if (!exists(std::string(rel))) out.Error("required file " + std::string(rel) + " is missing");
  }
  if (!check.Complete) {
    out.Error("the starter refuses to start from this folder (\"File doesn't exist !\")");
    testOnly = false;
    return false;
  }
  testOnly = check.TestOnly;
  out.Info("all eleven required files are present");
  if (testOnly) {
    out.Info("the practice start page " + std::string(startup::kPracticeStartPage) +
             " is missing: the course is test-only (the start area opens the test part directly)");
  }
  if (!exists(kStarterProgram)) {
    out.Info(std::string(kStarterProgram) +
             " is not in this folder: the starter takes its own folder as the content root and finds the "
             "lexicon there, so it belongs here on the disc");
  }
  return true;
}

}  // namespace qrvl::discvalidator

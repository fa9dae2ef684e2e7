// The content check the starter makes before anything else.
#include <map>
#include <vector>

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
  // It does not say which file is missing; the publisher needs to know, and
  // needs to know what is wrong when the file is there but not as a file.
  std::map<std::string, std::vector<std::string>> unreachable;  // what stands in the way -> the files behind it
  for (std::string_view rel : startup::kRequiredContentFiles) {
    const std::string path(rel);
    if (exists(path)) continue;
    const PathState state = files.Examine(path);
    switch (state.What) {
      case PathState::Folder: out.Error("required file " + path + " is a folder, not a file"); break;
      case PathState::NotAFile: out.Error("required file " + path + " is no file but a device, pipe or socket"); break;
      case PathState::Unreachable: unreachable[state.Why].push_back(path); break;
      case PathState::File:
      case PathState::Missing: out.Error("required file " + path + " is missing"); break;
    }
  }
  // One line for a folder that cannot be read, not one per file in it.
  for (const auto& [why, paths] : unreachable) {
    std::string names;
    for (const std::string& p : paths) names += (names.empty() ? "" : ", ") + p;
    out.Error(why + ": " +
              (paths.size() == 1 ? "the required file " : std::to_string(paths.size()) + " required files (") + names +
              (paths.size() == 1 ? "" : ")") + " cannot be checked");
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

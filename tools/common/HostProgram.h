// Other programs run by the native disc tools (xorriso, isoinfo, blkid) and
// the scratch folders they work in. Arguments go as a list, never through a
// shell: names on a disc may hold any character.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Outcome.h"

namespace qrvl::tools {

// A program that ran: how it ended and what it wrote.
struct ProgramRun {
  int ExitCode = -1;     // when it exited
  int Signal = 0;        // the signal that ended it
  bool Stopped = false;  // ended by us because `Stop` was set
  std::string Out;
  std::string Err;

  bool Succeeded() const { return Signal == 0 && ExitCode == 0 && !Stopped; }
  // For a message: "exit code 5: <last line of its errors>" and the like.
  std::string Ending() const;
};

struct ProgramOptions {
  // Set in the program's environment, over what this process has.
  std::vector<std::pair<std::string, std::string>> Environment;
  // Each piece of the program's error output as it comes (progress lines).
  std::function<void(std::string_view)> OnErrorOutput;
  // When this becomes non-zero (a signal handler sets it) the program is
  // ended and the run returns with Stopped.
  const volatile std::sig_atomic_t* Stop = nullptr;
};

// Runs argv[0] (found on PATH) with its standard input empty, and waits for
// it. Fails with "cannot start it: <reason>" when it cannot be started.
Outcome<ProgramRun> RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// A fresh folder under the temporary folder, removed with all it holds, also
// what a program left read-only (files extracted from a disc are).
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qrvl::tools

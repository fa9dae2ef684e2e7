// player_simulator: plays the course player's part towards a running
// Start.exe, for publishers checking a course and for our tests.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "PlayerClient.h"
#include "SimulatorRun.h"
#include "SimulatorScript.h"

using namespace qrvl::simulator;

namespace {

// Reports a command-line or script problem, with a pointer to --help, and returns kExitUsage. main
// also uses it when the output file cannot be opened.
int Usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "player_simulator: %s\n(player_simulator --help tells how to use it)\n", problem.c_str());
  return kExitUsage;
}

// Everything after the command line has been read, with the output in place.
int Run(const Options& options, std::FILE* out, std::FILE* err) {
  // Command-line requests become Send commands ahead of the script's commands. The script is read
  // and parsed in full before the window is searched for, so a wrong script ends the run before
  // anything is sent.
  std::vector<ScriptCommand> commands;
  for (const std::string& r : options.Requests) commands.push_back({CommandKind::Send, r, 0});
  if (!options.ScriptFile.empty()) {
    const qrvl::tools::Outcome<std::string> content = qrvl::tools::ReadWholeFile<std::string>(options.ScriptFile);
    if (!content) return Usage(err, "cannot read the script " + options.ScriptFile);
    const qrvl::tools::Outcome<std::vector<ScriptCommand>> script = ParseScript(*content, options.ScriptFile);
    if (!script) return Usage(err, script.Message());
    commands.insert(commands.end(), script->begin(), script->end());
  }
  HWND lexicon = WaitForLexiconWindow(std::chrono::milliseconds(options.FindTimeoutMs));
  if (!lexicon) {
    std::fputs("player_simulator: the lexicon window was not found: is the course's Start.exe running?\n", err);
    return kExitLexiconNotFound;
  }
  // The value that run.Run returns becomes the process exit code.
  SimulatorRun run(lexicon, options.TimeoutMs, out, err, options.Stats);
  return run.Run(commands);
}

}  // namespace

int main(int argc, char** argv) {
  const qrvl::tools::Outcome<Options> parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) return Usage(stderr, parsed.Message());
  const Options& options = *parsed;
  if (options.Help) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  // Without --output, results go to stdout and problems go to stderr.
  if (options.OutputFile.empty()) return Run(options, stdout, stderr);

  std::FILE* file = std::fopen(options.OutputFile.c_str(), "w");
  if (!file) return Usage(stderr, "cannot write the output file " + options.OutputFile);
  // With --output, both streams are the same file, so problems appear among the answers. The file
  // is closed only after Run returns.
  const int code = Run(options, file, file);
  std::fclose(file);
  return code;
}

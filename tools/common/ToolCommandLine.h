// The command-line scaffolding the publisher tools share: the walk over the
// arguments, the help text, usage errors and the exit codes that mean the
// same in every tool. Each tool keeps its own options, help text and codes 1
// and 3.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Outcome.h"

namespace qrvl::tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;

// The arguments after the program's name, one at a time. -h and --help end
// the walk: the tool then shows its help, whatever else the line holds.
class Arguments {
 public:
  Arguments(int argc, char** argv);

  // Moves to the next argument; false after the last one, or at -h/--help.
  bool Next();
  bool HelpAsked() const { return helpAsked_; }

  const std::string& Current() const { return current_; }
  bool Is(std::string_view option) const { return current_ == option; }
  // Begins with '-' and is more than that: "-" alone is an operand (a name).
  bool IsOption() const;
  // The argument after the current option, taken as its value; false when
  // the line ends first.
  bool TakeValue(std::string& value);
  // The usage error for an option the tool does not know.
  Failed Unknown() const;

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
  std::string current_;
  bool helpAsked_ = false;
};

// Reads the arguments into the tool's options: done, or what is wrong with
// them (without the pointer to --help).
using ParseArguments = std::function<Outcome<>(Arguments&)>;

// A tool's name, which begins each of its messages, and its --help text.
struct Tool {
  const char* Name;
  const char* Help;

  // Prints "<name>: <line>" on stderr and gives back `code`.
  int Fail(int code, const std::string& line) const;

  // Parses the command line, then prints the help (exit 0), or a usage error
  // followed by "(see --help)" (exit 2), or returns what `run` returns.
  int Run(int argc, char** argv, const ParseArguments& parse, const std::function<int()>& run) const;

  // A tool's main: its options read by `parse`, then handed to `run`.
  template <typename Options>
  int Main(int argc, char** argv, Outcome<> (*parse)(Arguments&, Options&), int (*run)(const Options&)) const {
    Options options;
    return Run(
        argc, argv, [&](Arguments& args) { return parse(args, options); }, [&] { return run(options); });
  }
};

}  // namespace qrvl::tools

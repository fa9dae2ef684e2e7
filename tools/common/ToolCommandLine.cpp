/*
 * Walks the command line one argument at a time for a tool's parser, then prints the help, reports
 * a usage error with exit code 2, or runs the tool.
 */
#include "ToolCommandLine.h"

#include <cstdio>

namespace qrvl::tools {

Arguments::Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}

bool Arguments::Next() {
  // Once help has been seen, every later call stays false, so the parser's loop ends there.
  if (helpAsked_ || next_ >= argc_) return false;
  current_ = argv_[next_++];
  if (current_ == "-h" || current_ == "--help") {
    helpAsked_ = true;
    return false;
  }
  return true;
}

bool Arguments::IsOption() const { return current_.size() > 1 && current_[0] == '-'; }

bool Arguments::TakeValue(std::string& value) {
  if (next_ >= argc_) return false;
  // The value is taken as it stands, even "--help" or "-x", without the check for help.
  value = argv_[next_++];
  return true;
}

Failed Arguments::Unknown() const { return Fail("unknown option " + current_); }

int Tool::Fail(int code, const std::string& line) const {
  std::fprintf(stderr, "%s: %s\n", Name, line.c_str());
  return code;
}

int Tool::Run(int argc, char** argv, const ParseArguments& parse, const std::function<int()>& run) const {
  Arguments arguments(argc, argv);
  const Outcome<> parsed = parse(arguments);
  // Help is checked before the parse result, so it wins over any usage error.
  if (arguments.HelpAsked()) {
    std::fputs(Help, stdout);
    return kExitOk;
  }
  if (!parsed) return Fail(kExitUsage, parsed.Message() + " (see --help)");
  return run();
}

}  // namespace qrvl::tools

/*
 * Tests RunProgram and ScratchFolder from HostProgram.h. Shell scripts check what a run reports:
 * success, the ending text with the last line on standard error, and the captured standard output.
 * A program that cannot be started gives a failed Outcome rather than a run. The given environment
 * reaches the child, and a stop flag that is already set ends the run as stopped. A scratch folder
 * is removed when it goes out of scope, even with read-only folders inside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostProgram.h"

using namespace qrvl::tools;
namespace fs = std::filesystem;

namespace {

TEST(HostProgram, HowAProgramEndedAndItsLastWords) {
  struct Case {
    const char* script;
    bool succeeded;
    const char* ending;
  } cases[] = {
      {"echo out; exit 0", true, "exit code 0"},
      {"echo first >&2; echo 'last words' >&2; exit 5", false, "exit code 5: last words"},
      {"kill -9 $$", false, "ended by signal 9"},
  };
  for (const Case& c : cases) {
    const Outcome<ProgramRun> run = RunProgram({"sh", "-c", c.script});
    // ASSERT, not EXPECT, because the lines below dereference run, which needs a real run.
    ASSERT_TRUE(run) << c.script << ": " << run.Message();
    EXPECT_EQ(run->Succeeded(), c.succeeded) << c.script;
    EXPECT_EQ(run->Ending(), c.ending) << c.script;
  }
  EXPECT_EQ(RunProgram({"sh", "-c", "echo out"})->Out, "out\n");
}

TEST(HostProgram, AProgramThatCannotStartIsAFailureNotARun) {
  const Outcome<ProgramRun> run = RunProgram({"qrvl-no-such-program"});
  EXPECT_FALSE(run);
  // The expected message joins the program's name with the system's reason for a missing file.
  EXPECT_EQ(run.Message(), "cannot start it: qrvl-no-such-program: No such file or directory");
}

TEST(HostProgram, TheEnvironmentGivenAndAStopRequest) {
  ProgramOptions options;
  options.Environment = {{"QRVL_HOST_TEST", "given"}};
  const Outcome<ProgramRun> env = RunProgram({"sh", "-c", "printf %s \"$QRVL_HOST_TEST\""}, options);
  ASSERT_TRUE(env) << env.Message();
  EXPECT_EQ(env->Out, "given");

  // The flag is set before the call, so the run is expected to report Stopped rather than wait out
  // the sixty-second sleep.
  volatile std::sig_atomic_t stop = 1;
  options.Stop = &stop;
  const Outcome<ProgramRun> stopped = RunProgram({"sleep", "60"}, options);
  ASSERT_TRUE(stopped) << stopped.Message();
  EXPECT_TRUE(stopped->Stopped);
  EXPECT_FALSE(stopped->Succeeded());
  EXPECT_EQ(stopped->Ending(), "stopped");
}

// Files extracted from a disc come read-only; the folder goes all the same.
TEST(HostProgram, AScratchFolderGoesWithWhatWasLeftReadOnly) {
  fs::path kept;
  {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Made());
    kept = scratch.Path();
    fs::create_directories(kept / "disc" / "UI");
    std::ofstream(kept / "disc" / "UI" / "UI.txt") << "x";
    // With 0500 the folders keep read and search but lose write, as files from a disc come.
    ASSERT_EQ(::chmod((kept / "disc" / "UI").c_str(), 0500), 0);
    ASSERT_EQ(::chmod((kept / "disc").c_str(), 0500), 0);
  }
  // The scratch folder's destructor ran at the end of the block above.
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace

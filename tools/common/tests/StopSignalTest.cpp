#include <gtest/gtest.h>

#include <csignal>

#include "StopSignal.h"

using namespace qrvl::tools;

namespace {

TEST(StopSignal, EachStopSignalIsNotedInsteadOfEndingTheProcess) {
  CatchStopSignals();
  EXPECT_EQ(StopExitCode(), 128 + SIGINT);  // none yet
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    gStopSignal = 0;
    // Uncaught, each of these would end this test program here.
    ASSERT_EQ(std::raise(s), 0) << s;
    EXPECT_EQ(gStopSignal, s);
    EXPECT_EQ(StopExitCode(), 128 + s);
  }
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
  gStopSignal = 0;
}

}  // namespace

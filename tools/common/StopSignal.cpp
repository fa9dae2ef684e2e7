/*
 * Notes the number of a stop signal in a flag that long steps check, and turns it into the
 * shell-style exit code.
 */
#include "StopSignal.h"

#include <signal.h>

#include <initializer_list>

namespace qrvl::tools {

volatile std::sig_atomic_t gStopSignal = 0;

namespace {

void OnStopSignal(int signal) { gStopSignal = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // sa_flags stays zero, without SA_RESTART, so blocking calls fail with EINTR and their loops
  // look at the flag.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}

int StopExitCode() { return 128 + (gStopSignal != 0 ? gStopSignal : SIGINT); }

}  // namespace qrvl::tools

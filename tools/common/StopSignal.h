// How a native tool stops cleanly on SIGINT, SIGTERM or SIGHUP: the signal
// only notes itself; the long step that looks (a program run, an
// extraction) ends, the tool removes what it had begun and exits as a shell
// reports a signal, with 128 + its number.
#pragma once

#include <csignal>

namespace qrvl::tools {

// 0 until a stop signal came, then its number.
extern volatile std::sig_atomic_t gStopSignal;

// From here on SIGINT, SIGTERM and SIGHUP set gStopSignal instead of ending
// the process.
void CatchStopSignals();

// 128 + the signal that came (SIGINT's when none is noted).
int StopExitCode();

}  // namespace qrvl::tools

// Historical unit: AlgTestPrevInstUnit.
// Single-instance guard: a named mutex, created at program initialization
// and held until the process ends. It only detects; nobody waits on it.
#pragma once

namespace qrvl::starter {

inline constexpr const char* kInstanceMutexName = "Quorvel CD-ROM Viewer";

// Creates the mutex once; later calls do nothing.
void InitSingleInstanceGuard();
// True when a mutex of that name existed before this process created its own.
bool AlreadyRunning();

}  // namespace qrvl::starter

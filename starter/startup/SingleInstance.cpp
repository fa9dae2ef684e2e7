/*
 * Detects an earlier running instance through a named mutex that is created once and kept open for
 * the process's life.
 */
#include "SingleInstance.h"

#include <windows.h>

#include "Handles.h"

namespace qrvl::starter {
namespace {

win::UniqueHandle g_mutex;  // closed when the process ends
bool g_alreadyRunning = false;
bool g_initialized = false;

}  // namespace

void InitSingleInstanceGuard() {
  if (g_initialized) return;
  g_initialized = true;
  g_mutex.Reset(::CreateMutexA(nullptr, FALSE, kInstanceMutexName));
  // GetLastError is read straight after CreateMutexA, because ERROR_ALREADY_EXISTS is reported
  // only through it.
  g_alreadyRunning = ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool AlreadyRunning() { return g_alreadyRunning; }

}  // namespace qrvl::starter

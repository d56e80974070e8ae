#include <windows.h>

#include <atomic>

#include "tools/stop_signals.h"

namespace tools {

namespace {

// The exit status of a console program ended by Ctrl-C.
constexpr int kInterruptedExit = static_cast<int>(0xC000013A);
// On a closing console the system ends the process some seconds after asking: time enough for
// the main thread to stop the helper and remove its files, and end the process itself.
constexpr DWORD kCloseGraceMs = 4000;

std::atomic<bool> gCaught{false};

BOOL WINAPI Note(DWORD event) {
  gCaught = true;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  Sleep(kCloseGraceMs);
  return FALSE;
}

}  // namespace

StopSignals::StopSignals() {
  gCaught = false;
  SetConsoleCtrlHandler(Note, TRUE);
}

StopSignals::~StopSignals() {
  SetConsoleCtrlHandler(Note, FALSE);
}

bool StopSignals::Caught() {
  return gCaught;
}

int StopSignals::EndAsAsked() {
  return kInterruptedExit;
}

}  // namespace tools

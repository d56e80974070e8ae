#include <windows.h>

#include <atomic>

#include "show/stop_signal.h"

namespace show {

namespace {

std::atomic<bool> gStop{false};
HANDLE gStopEvent = nullptr;
HANDLE gFinishedEvent = nullptr;
// The system ends the process this long after a close event at the latest; the ending must
// be done before then.
constexpr DWORD kCloseGrace = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  gStop = true;
  SetEvent(gStopEvent);
  // For a close, log-off or shut-down the process ends when this returns: wait for the ending.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(gFinishedEvent, kCloseGrace);
  return TRUE;
}

}  // namespace

void InstallStopHandlers() {
  gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gFinishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() {
  return gStop;
}

bool WaitForStop(std::chrono::milliseconds time) {
  if (gStop) return true;
  if (gStopEvent)
    WaitForSingleObject(gStopEvent, static_cast<DWORD>(time.count()));
  else
    Sleep(static_cast<DWORD>(time.count()));
  return gStop;
}

void StopFinished() {
  if (gFinishedEvent) SetEvent(gFinishedEvent);
}

}  // namespace show

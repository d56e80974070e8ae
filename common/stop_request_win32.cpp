#include <windows.h>

#include <atomic>

#include "common/stop_request.h"

namespace common {

namespace {

// The exit status of a console program ended by Ctrl+C.
constexpr int kInterruptedExit = static_cast<int>(0xC000013A);
// The system ends the process some seconds after a close, log-off or shut-down event: the
// command's ending must be done before then.
constexpr DWORD kCloseGrace = 4000;

std::atomic<bool> gCaught{false};
// Made once a process: set by a request, and by the command when its ending is done.
HANDLE gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE gFinishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI Note(DWORD event) {
  gCaught = true;
  if (gStopEvent) SetEvent(gStopEvent);
  // For a close, log-off or shut-down the process ends when this returns: wait for the ending.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && gFinishedEvent)
    WaitForSingleObject(gFinishedEvent, kCloseGrace);
  return TRUE;
}

}  // namespace

StopRequests::StopRequests() {
  gCaught = false;
  if (gStopEvent) ResetEvent(gStopEvent);
  if (gFinishedEvent) ResetEvent(gFinishedEvent);
  SetConsoleCtrlHandler(Note, TRUE);
}

StopRequests::~StopRequests() {
  SetConsoleCtrlHandler(Note, FALSE);
}

bool StopRequests::Requested() {
  return gCaught;
}

bool StopRequests::Wait(std::chrono::milliseconds time) {
  if (gCaught) return true;
  if (gStopEvent)
    WaitForSingleObject(gStopEvent, static_cast<DWORD>(time.count()));
  else
    Sleep(static_cast<DWORD>(time.count()));
  return gCaught;
}

void StopRequests::Finished() {
  if (gFinishedEvent) SetEvent(gFinishedEvent);
}

int StopRequests::EndAsAsked() {
  return kInterruptedExit;
}

}  // namespace common

// The request to stop klavctl show: SIGINT and SIGTERM, or on Windows the console's Ctrl+C,
// Ctrl+Break, close, log-off and shut-down events. The loop waits on it between frames, so that
// a stop ends the wait at once and the loop finishes its frame and the configured ending.
#pragma once

#include <chrono>

namespace show {

// Installs the handlers; once per process.
void InstallStopHandlers();
// True once a stop was asked for.
bool StopRequested();
// Waits up to `time`; true when a stop was asked for before or during the wait.
bool WaitForStop(std::chrono::milliseconds time);
// Called when the loop has finished its ending: a console close event waits for this, since
// the system ends the process when the handler returns.
void StopFinished();

}  // namespace show

// A request to stop a long command: SIGINT, SIGTERM and SIGHUP (closing the terminal), or on
// Windows the console's Ctrl+C, Ctrl+Break, close, log-off and shut-down events. While a
// StopRequests lives, a request is noted instead of ending the process, so that the command
// finishes what it does (a frame and its on_exit, a helper program and its files) and ends
// itself. A signal the caller had the process ignore (nohup, a background job) stays ignored.
#pragma once

#include <chrono>

namespace common {

class StopRequests {
 public:
  StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;
  // Puts back what was there before: a request ends the process again.
  ~StopRequests();

  // True once a request arrived while an instance lived.
  static bool Requested();
  // Waits up to `time`; true when a request came before or during the wait.
  static bool Wait(std::chrono::milliseconds time);
  // The command has done its ending: a console close event waits for this (at most a few
  // seconds), since the system ends the process when the event's handler returns.
  static void Finished();
  // Ends the process as the request would have without this class (by the same signal on
  // Linux); answers the exit status should the process outlive it.
  static int EndAsAsked();
};

}  // namespace common

// Ctrl-C and a request to end (SIGINT, SIGTERM, SIGHUP; on Windows the console's Ctrl-C,
// Ctrl-Break and close) while klavctl waits on a helper program: noted instead of ending klavctl
// at once, so that the helper is stopped and its temporary files removed first.
#pragma once

namespace tools {

class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();

  // True once a request arrived.
  static bool Caught();
  // Ends klavctl as the request would have without this class (by the same signal on Linux);
  // answers the exit status should the process outlive it.
  int EndAsAsked();
};

}  // namespace tools

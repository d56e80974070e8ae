/*
 * Gathers one frame's values into a single set: the system's sample first, then the wall-clock
 * time, then the programs' values unless `execs` is null.
 */
#include "show/frame_values.h"

namespace show {

Values FrameValues(SystemValues& system, const ValueRequest& request, const ExecValues* execs,
                   std::chrono::system_clock::time_point wallClock,
                   std::chrono::steady_clock::time_point now) {
  Values values = system.Sample(now, request);
  values[kTimeValue] = {std::chrono::duration<double>(wallClock.time_since_epoch()).count(),
                        kUnitSeconds};
  if (execs) execs->AddTo(values);
  return values;
}

}  // namespace show

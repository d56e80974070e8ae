// The values of one frame: the system's, the local time and the [[exec]] programs'.
#pragma once

#include <chrono>

#include "show/exec_values.h"
#include "show/values/values.h"

namespace show {

// `time`: the seconds since 1970 (shown as local time through a % format).
inline constexpr char kTimeValue[] = "time";

// The system's values are those `request` names.
Values FrameValues(SystemValues& system, const ValueRequest& request, const ExecValues* execs,
                   std::chrono::system_clock::time_point wallClock,
                   std::chrono::steady_clock::time_point now);

}  // namespace show

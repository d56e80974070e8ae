/*
 * Gathers one frame's values into a single map: a system sample first, then the two network sums
 * derived from it, the time, and last what the programs add.
 */
#include "show/frame_values.h"

namespace show {

namespace {

constexpr std::string_view kNetPrefix = "net.";
constexpr std::string_view kLoopback = "lo";

// The sum of every interface's `suffix` value, nothing while any of them is unknown (the first
// frame) or when there is no interface.
Value NetworkSum(const Values& values, std::string_view suffix) {
  double sum = 0;
  bool any = false;
  for (const auto& [name, value] : values) {
    std::string_view view(name);
    // The size test comes first so that the length below can't wrap: net.rx would match at both
    // ends by sharing its point, while net.eth0.rx leaves eth0.
    if (view.size() <= kNetPrefix.size() + suffix.size() || !view.starts_with(kNetPrefix) ||
        !view.ends_with(suffix))
      continue;
    std::string_view interface =
        view.substr(kNetPrefix.size(), view.size() - kNetPrefix.size() - suffix.size());
    if (interface == kLoopback) continue;
    const auto* number = std::get_if<double>(&value.data);
    if (!number) return {{}, kUnitBytesPerSecond};
    sum += *number;
    any = true;
  }
  if (!any) return {{}, kUnitBytesPerSecond};
  return {sum, kUnitBytesPerSecond};
}

}  // namespace

Values FrameValues(SystemValues& system, const ExecValues* execs,
                   std::chrono::system_clock::time_point wallClock,
                   std::chrono::steady_clock::time_point now) {
  Values values = system.Sample(now);
  // The key net.all.rx would itself match as an interface named all, so the sum is taken before
  // that key is written.
  values[kNetAllRx] = NetworkSum(values, ".rx");
  values[kNetAllTx] = NetworkSum(values, ".tx");
  values[kTimeValue] = {std::chrono::duration<double>(wallClock.time_since_epoch()).count(),
                        kUnitSeconds};
  if (execs) execs->AddTo(values);
  return values;
}

}  // namespace show

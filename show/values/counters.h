// Rates and loads from the system's monotonic counters, shared by every platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace show {

// A processor's time spent working and in all, in the platform's own ticks.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// The share of time spent working between two readings, 0 to 100; nothing when no time
// passed or the counters went backwards (a processor taken offline and back).
std::optional<double> BusyPercent(const CpuTimes& before, const CpuTimes& after);

// Per-second rates of named byte counters, each against its reading in the previous sample.
class CounterRates {
 public:
  // Starts a sample taken at `now`.
  void Begin(std::chrono::steady_clock::time_point now);
  // Nothing for a counter first seen, one that went backwards (a reset), or when no time
  // passed since the previous sample.
  std::optional<double> Rate(const std::string& name, std::uint64_t value);
  // Forgets the counters this sample did not see, so a device that comes back starts afresh.
  void End();

 private:
  struct Reading {
    std::uint64_t value = 0;
    bool seen = false;
  };
  std::map<std::string, Reading> readings_;
  std::optional<std::chrono::steady_clock::time_point> previous_;
  double seconds_ = 0;
};

}  // namespace show

/*
 * Turns pairs of counter readings into a load or a per-second rate. BusyPercent keeps nothing
 * between calls, while CounterRates remembers earlier readings and needs Begin, then Rate for each
 * counter, then End in every sample.
 */
#include "show/values/counters.h"

namespace show {

namespace {
constexpr double kPercent = 100.0;
}

std::optional<double> BusyPercent(const CpuTimes& before, const CpuTimes& after) {
  if (after.total <= before.total || after.busy < before.busy) return std::nullopt;
  const std::uint64_t total = after.total - before.total;
  const std::uint64_t busy = after.busy - before.busy;
  // Busy growing by 12 while total grows by 10 gives 100, not 120.
  if (busy > total) return kPercent;
  return kPercent * static_cast<double>(busy) / static_cast<double>(total);
}

void CounterRates::Begin(std::chrono::steady_clock::time_point now) {
  seconds_ = previous_ ? std::chrono::duration<double>(now - *previous_).count() : 0.0;
  // A clock that did not move measures nothing; the next sample measures from the same start.
  if (!previous_ || seconds_ > 0) previous_ = now;
  for (auto& [name, reading] : readings_) reading.seen = false;
}

std::optional<double> CounterRates::Rate(const std::string& name, std::uint64_t value) {
  auto [it, fresh] = readings_.try_emplace(name);
  Reading& reading = it->second;
  std::optional<double> rate;
  if (!fresh && seconds_ > 0 && value >= reading.value) {
    rate = static_cast<double>(value - reading.value) / seconds_;
  }
  // While the clock stands still the old value stays, to match the kept start: 1000, then 1500 at
  // the same instant, then 3000 two seconds later gives 1000 a second.
  if (fresh || seconds_ > 0 || value < reading.value) reading.value = value;
  reading.seen = true;
  return rate;
}

void CounterRates::End() {
  std::erase_if(readings_, [](const auto& entry) { return !entry.second.seen; });
}

}  // namespace show

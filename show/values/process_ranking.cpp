/*
 * Ranks one sample's processes by CPU share and by resident memory and writes the leaders into
 * `values`. Memory can be ranked from a single sample, while a CPU share is the growth in ticks
 * since the previous ranked call, so the first call gives none. The readings kept between calls
 * are the only state.
 */
#include "show/values/process_ranking.h"

#include <algorithm>

namespace show {

namespace {

constexpr double kPercent = 100.0;
// How many a `*` or everything asks for, and the most a request may ask for.
constexpr std::size_t kShown = 10;
constexpr std::size_t kMostShown = 100;

// Points into the caller's list of samples, which must neither change nor go away while the
// ranking is in use.
struct Ranked {
  const ProcessSample* process;
  std::optional<double> figure;
};

// proc.KIND.N.* for N from 1 to `count`, first to last; nothing past the last.
void AddRanking(Values& values, const std::string& kind, const std::vector<Ranked>& ranked,
                std::size_t count, const char* figureName, const char* unit) {
  for (std::size_t n = 1; n <= count; ++n) {
    const std::string prefix = "proc." + kind + "." + std::to_string(n) + ".";
    const Ranked* entry = n <= ranked.size() ? &ranked[n - 1] : nullptr;
    values[prefix + "name"] = Text(entry ? std::optional(entry->process->name) : std::nullopt);
    values[prefix + "pid"] = Number(
        entry ? std::optional(static_cast<double>(entry->process->pid)) : std::nullopt, kUnitText);
    values[prefix + figureName] = Number(entry ? entry->figure : std::nullopt, unit);
  }
}

// Entries without a figure go first, as the comparison dereferences both sides. Equal figures keep
// their incoming order.
void Rank(std::vector<Ranked>& ranked) {
  std::erase_if(ranked, [](const Ranked& entry) { return !entry.figure; });
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return *a.figure > *b.figure; });
}

}  // namespace

std::size_t ProcessRanking::Wanted(const ValueRequest& request, const char* kind) {
  return std::min(request.HighestNumber(std::string("proc.") + kind, kShown), kMostShown);
}

void ProcessRanking::Add(std::vector<ProcessSample> processes, std::size_t count,
                         std::optional<std::uint64_t> machineTicks, std::size_t busiest,
                         std::size_t largest, Values& values) {
  values["proc.count"] = Number(static_cast<double>(count), kUnitText);
  // Leaves the stored readings alone, so the next ranking measures over the longer interval, for
  // processes and machine alike.
  if (busiest == 0 && largest == 0) return;
  std::optional<double> elapsed;
  // Strictly greater, which rules out both a division by zero and a wrapped unsigned difference.
  if (machineTicks && previousTicks_ && *machineTicks > *previousTicks_) {
    elapsed = static_cast<double>(*machineTicks - *previousTicks_);
  }
  std::map<std::uint64_t, Reading> readings;
  std::vector<Ranked> busy;
  std::vector<Ranked> large;
  for (const ProcessSample& process : processes) {
    readings[process.pid] = {process.ticks, process.start};
    const auto before = previous_.find(process.pid);
    std::optional<double> percent;
    // A pid can be reused, and only an equal start time shows it is still the same process. With
    // 150 ticks before, 200 now and 400 elapsed on the machine, the share is 12.5 percent.
    if (elapsed && before != previous_.end() && before->second.start == process.start &&
        process.ticks >= before->second.ticks) {
      percent =
          std::min(kPercent,
                   kPercent * static_cast<double>(process.ticks - before->second.ticks) / *elapsed);
    }
    busy.push_back({&process, percent});
    std::optional<double> bytes;
    if (process.resident) bytes = static_cast<double>(*process.resident);
    large.push_back({&process, bytes});
  }
  // Replaced, not merged, so exited processes drop out. Both readings move together, since the
  // next share divides one difference by the other.
  previous_ = std::move(readings);
  previousTicks_ = machineTicks;
  if (busiest > 0) {
    Rank(busy);
    AddRanking(values, "cpu", busy, busiest, "percent", kUnitPercent);
  }
  if (largest > 0) {
    Rank(large);
    AddRanking(values, "mem", large, largest, "bytes", kUnitBytes);
  }
}

}  // namespace show

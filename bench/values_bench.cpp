// The cost of one sample of the system values on this machine, as klavctl show takes one a
// frame: every file read, every mount's statvfs, every sensor.
#include <benchmark/benchmark.h>

#include "show/values/values.h"

namespace {

void BM_SystemValuesSample(benchmark::State& state) {
  show::SystemValues system(show::SystemRootFromEnvironment());
  system.Sample(std::chrono::steady_clock::now());
  std::size_t names = 0;
  for (auto _ : state) {
    show::Values values = system.Sample(std::chrono::steady_clock::now());
    names = values.size();
    benchmark::DoNotOptimize(values);
  }
  state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_SystemValuesSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

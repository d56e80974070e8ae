/*
 * Samples the system's values on Linux from a table of sources, each paired with the names it can
 * give. Sample hands the table, the request and the state to SampleSources, and the entries call
 * the Add functions that read below the root. What one sample must remember for the next lives in
 * State, so rates need the same SystemValues object to be sampled repeatedly.
 */
#include "show/values/linux_sources.h"
#include "show/values/nvml.h"
#include "show/values/sources.h"

namespace show {

// Network and disks each have their own CounterRates: End forgets the counters its sample did not
// see, so with a shared one each source would drop the other's readings.
struct SystemValues::State {
  std::filesystem::path root;
  CpuReadings cpu;
  CounterRates network;
  CounterRates disks;
  RemoteMounts remote;
  GpuIdle gpuIdle;
  Nvml nvml;
  ProcessRanking processes;
};

SystemValues::SystemValues(std::filesystem::path root) : state_(std::make_unique<State>()) {
  state_->root = std::move(root);
}

// Defaulted here because destroying the State needs its full definition, which only this file has.
SystemValues::~SystemValues() = default;

// The table is static and built on the first call. Its lambdas capture nothing and get the state
// as an argument, so one table serves every SystemValues object.
Values SystemValues::Sample(std::chrono::steady_clock::time_point now,
                            const ValueRequest& request) {
  using Clock = std::chrono::steady_clock;
  // Each source with the names it gives; a sample reads the sources its request reaches.
  static const Source<State> kSources[] = {
      {{"cpu.percent", "cpu.*.percent"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddCpu(state.root, state.cpu, values);
       }},
      {{"cpu.clock", "cpu.*.clock"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddClocks(state.root, values);
       }},
      {{"load.*"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddLoad(state.root, values);
       }},
      {{"mem.*", "swap.*"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddMemory(state.root, values);
       }},
      {{"uptime"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddUptime(state.root, values);
       }},
      {{"host.name"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddHostName(state.root, values);
       }},
      {{"net.**"},
       [](State& state, const ValueRequest& request, Clock::time_point now, Values& values) {
         // Begin must come before the counters are read, since it sets the time their rates are
         // measured over, and End after them, since it drops the interfaces that were not seen. An
         // interface that comes back therefore has no rate in its first sample.
         state.network.Begin(now);
         AddNetwork(state.root, request, state.network, values);
         state.network.End();
       }},
      {{"wifi.**"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddWifi(state.root, values);
       }},
      {{"disk.**"},
       [](State& state, const ValueRequest&, Clock::time_point now, Values& values) {
         // The same bracket as for the network, around the disks' own counters.
         state.disks.Begin(now);
         AddDisks(state.root, state.disks, values);
         state.disks.End();
       }},
      {{"fs.**"},
       [](State& state, const ValueRequest& request, Clock::time_point now, Values& values) {
         AddMounts(state.root, request, state.remote, now, values);
       }},
      {{"temp.**", "fan.**"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddSensors(state.root, values);
       }},
      {{"gpu.**", "temp.gpu"},
       [](State& state, const ValueRequest&, Clock::time_point now, Values& values) {
         // The cards of both sources are joined before AddGpuFigures numbers them. Called once for
         // each source, it would start at gpu.0 both times and overwrite the first source's cards.
         std::vector<GpuFigures> cards = ReadCardFigures(state.root, state.gpuIdle, now);
         for (GpuFigures& card : state.nvml.Read()) cards.push_back(std::move(card));
         AddGpuFigures(std::move(cards), values);
       }},
      {{"battery.**"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddBatteries(state.root, values);
       }},
      {{"proc.**"},
       [](State& state, const ValueRequest& request, Clock::time_point, Values& values) {
         AddProcesses(state.root, request, state.processes, values);
       }},
  };
  return SampleSources<State>(kSources, *state_, request, now);
}

std::vector<std::string> SystemValues::TakeNotes() {
  // There are no notes to hand over on this platform, so the list is always empty.
  return {};
}

std::optional<std::string> RunningSensorProgram() {
  return std::nullopt;
}

// Appending an absolute path with / would discard the root, so the leading slash is removed first:
// "/tmp/test" and "/proc/stat" give "/tmp/test/proc/stat", not "/proc/stat".
std::filesystem::path UnderRoot(const std::filesystem::path& root, std::string_view path) {
  return root / std::filesystem::path(path).relative_path();
}

}  // namespace show

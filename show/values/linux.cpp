/*
 * Fills one Values from each source in turn, all reading under the same root; State carries
 * processor times, counter readings and remote answers over to the next sample.
 */
#include "show/values/linux_sources.h"

namespace show {

struct SystemValues::State {
  std::filesystem::path root;
  CpuReadings cpu;
  CounterRates traffic;
  RemoteMounts remote;
};

SystemValues::SystemValues(std::filesystem::path root) : state_(std::make_unique<State>()) {
  state_->root = std::move(root);
}

SystemValues::~SystemValues() = default;

Values SystemValues::Sample(std::chrono::steady_clock::time_point now) {
  Values values;
  AddCpu(state_->root, state_->cpu, values);
  AddSystem(state_->root, values);
  state_->traffic.Begin(now);
  AddTraffic(state_->root, state_->traffic, values);
  state_->traffic.End();
  AddMounts(state_->root, state_->remote, now, values);
  AddSensors(state_->root, values);
  AddDevices(state_->root, values);
  return values;
}

std::filesystem::path UnderRoot(const std::filesystem::path& root, std::string_view path) {
  // Joining an absolute path would discard the root, so its leading slash goes first: "/mnt" and
  // "/proc/stat" give "/mnt/proc/stat".
  return root / std::filesystem::path(path).relative_path();
}

}  // namespace show

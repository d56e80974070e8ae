// The device's end of a link to the host's HID stack, whichever kernel road carries it: what the
// host sent, in order, handed to a device of the simulated platform as the panel's wire has it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "sim/sim.h"

namespace vm {

class DeviceEnd {
 public:
  explicit DeviceEnd(std::shared_ptr<sim::Device> device) : device_(std::move(device)) {}

  // Runs `f` on the device behind, with the road's loop held off.
  template <typename F>
  auto With(F f) {
    std::lock_guard lock(mutex_);
    return f(*device_);
  }
  // Every output report the host sent, in order, and how many the device refused.
  std::vector<std::vector<std::uint8_t>> Outputs();
  unsigned Refused();
  void ClearOutputs();

 protected:
  // Records one output report and hands it to the device; the caller holds the mutex.
  bool Deliver(std::span<const std::uint8_t> report);

  std::shared_ptr<sim::Device> device_;
  std::mutex mutex_;

 private:
  std::vector<std::vector<std::uint8_t>> outputs_;
  unsigned refused_ = 0;
};

}  // namespace vm

// A HID device made in the kernel through /dev/uhid, with a device of the simulated platform
// behind it: the kernel's hidraw node for it reaches that device as a real one would.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim.h"
#include "tests/vm/device_end.h"

namespace vm {

struct UhidIdentity {
  std::string name;
  std::string uniq;
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::vector<std::uint8_t> descriptor;
  std::size_t inputReportSize;    // with its report ID
  std::size_t featureReportSize;  // with its report ID
};

class UhidDevice : public DeviceEnd {
 public:
  // Creates the device; Valid() says whether the kernel took it.
  UhidDevice(const UhidIdentity& identity, std::shared_ptr<sim::Device> device);
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // The hidraw node the kernel gave the device, waited for up to a few seconds; empty if none.
  std::string WaitForNode() const;
  // Sends an input report to the host.
  bool SendInput(const std::vector<std::uint8_t>& report);

 private:
  void Loop();
  bool Send(const void* event, std::size_t size);

  UhidIdentity identity_;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread loop_;
};

}  // namespace vm

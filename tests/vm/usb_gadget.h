// A USB device made inside the kernel through configfs and the gadget framework, seen by the same
// kernel's host side through dummy_hcd: usbhid binds its HID interfaces and makes their hidraw
// nodes under a real USB device and interface. Each HID function has a device of the simulated
// platform behind it, fed from the function's /dev/hidgN.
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

struct GadgetFunction {
  std::string name;  // the configfs instance name
  std::vector<std::uint8_t> descriptor;
  std::uint16_t reportLength;  // the interrupt endpoints' packet size
  std::uint8_t subclass;
  std::uint8_t protocol;
  // Without an interrupt OUT endpoint the host sends every output report as SET_REPORT on the
  // control pipe, which the function hands to /dev/hidgN; with one, SET_REPORT is refused.
  bool outEndpoint;
  std::shared_ptr<sim::Device> device;
};

struct GadgetIdentity {
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::uint16_t bcdDevice;
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::vector<GadgetFunction> functions;  // interface 0 first
};

// One HID function of the gadget: interface `index` of the USB device.
class GadgetEnd : public DeviceEnd {
 public:
  GadgetEnd(std::shared_ptr<sim::Device> device, unsigned index)
      : DeviceEnd(std::move(device)), index_(index) {}
  ~GadgetEnd();
  GadgetEnd(const GadgetEnd&) = delete;
  GadgetEnd& operator=(const GadgetEnd&) = delete;

  // Opens /dev/hidgN and starts reading what the host sends.
  bool Start(const std::string& deviceFile);
  void Stop();
  // Sends an input report to the host on the interrupt IN endpoint.
  bool SendInput(const std::vector<std::uint8_t>& report);
  unsigned Index() const { return index_; }

 private:
  void Loop();

  unsigned index_;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread loop_;
};

class UsbGadget {
 public:
  // Makes the gadget in configfs and binds it to the first UDC; Error() says what failed.
  explicit UsbGadget(const GadgetIdentity& identity);
  ~UsbGadget();
  UsbGadget(const UsbGadget&) = delete;
  UsbGadget& operator=(const UsbGadget&) = delete;

  bool Valid() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  GadgetEnd& Function(unsigned index) { return *ends_[index]; }

  // The gadget leaves the bus and comes back, as an unplug and a replug do.
  bool Unbind();
  bool Bind();
  // The hidraw node of interface `index`, waited for up to a few seconds; empty if none.
  std::string WaitForNode(unsigned index) const;

 private:
  bool Fail(const std::string& what);

  GadgetIdentity identity_;
  std::string folder_;
  std::string udc_;
  std::vector<std::unique_ptr<GadgetEnd>> ends_;
  std::string error_;
};

}  // namespace vm

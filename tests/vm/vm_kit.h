// What every group of the VM test shares: its checks and their count, waits for what the host
// sent to reach the device, the simulated panel behind a road, and klavctl.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/panel.h"
#include "tests/vm/device_end.h"

namespace vm {

inline constexpr std::uint16_t kPanelVendor = 0x7E1A;
inline constexpr std::uint16_t kPanelProduct = 0x3C52;
inline constexpr std::uint32_t kPictureSize =
    40'000;  // not a multiple of a data report's 1023 bytes

// Vendor page, report 1 of 63 bytes in and out, report 2 of 1023 bytes out.
inline const std::vector<std::uint8_t> kPanelDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,                    // vendor page, application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,                    // bytes
    0x85, 0x01, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02,              // report 1 in: 63 bytes
    0x09, 0x01, 0x91, 0x02,                                      // report 1 out: 63 bytes
    0x85, 0x02, 0x96, 0xFF, 0x03, 0x09, 0x01, 0x91, 0x02, 0xC0,  // report 2 out: 1023 bytes
};

// Prints the check by name and counts it.
void Check(bool ok, const std::string& what);
// The closing line, "N passed, M failed"; true when nothing failed.
bool Summary();

// Waits for the device to see what the host sent: its events arrive through the kernel a little
// after the call that sent them has returned.
template <typename Condition>
bool Eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed);
std::uint32_t ElapsedMs(std::chrono::steady_clock::time_point since);

// The command numbers of the frames the panel was sent; data reports count as 0x02.
std::vector<std::uint8_t> Commands(DeviceEnd& panel);
// The frames an upload of `size` bytes puts on the wire, behind what came before.
bool EndsWithUpload(const std::vector<std::uint8_t>& commands, std::uint32_t size);

template <typename F>
auto Panel(DeviceEnd& panel, F f) {
  return panel.With([&](sim::Device& d) { return f(static_cast<sim::PanelDevice&>(d)); });
}
// True once the panel's state passes the test.
template <typename F>
bool PanelBecomes(DeviceEnd& panel, F test) {
  return Eventually([&] { return Panel(panel, test); });
}
// True once the panel stores `bytes` under `name`.
bool Stores(DeviceEnd& panel, const std::string& name, const std::vector<std::uint8_t>& bytes);
void ResetPanel(DeviceEnd& panel);

std::u16string WideString(int (*get)(void*, void*, std::uint32_t), void* device, int& result);
// Runs klavctl with the arguments; its exit status and what it printed.
int Klavctl(const std::string& klavctl, const std::string& arguments, std::string& out);

}  // namespace vm

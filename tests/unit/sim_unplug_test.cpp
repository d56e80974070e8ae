// Devices that leave the simulated bus: what the exports see of an unplugged device.
#include <gtest/gtest.h>

#include <array>

#include "klav.h"
#include "sim/sim.h"
#include "sim_fixture.h"

namespace {

constexpr std::uint16_t kVendor = 0x7e1a;
constexpr std::uint16_t kProduct = 0x3c52;

class Unplug : public simtest::SimTest {};

// An open handle outlives its device: calls on it fail, but it still has to be closed.
TEST_F(Unplug, DeviceLeavesListsAndItsHandleFailsUntilClosed) {
  std::size_t leaving = sim::AttachHid(kVendor, kProduct, 1);
  std::size_t staying = sim::AttachHid(kVendor, kProduct, 2);
  void* handle = openMyDevice_Overlapped(kVendor, kProduct, 1, 0, 1);
  ASSERT_NE(handle, nullptr);
  std::array<std::uint8_t, 8> buffer{};

  sim::Detach(leaving);

  std::array<const klav_wchar*, 128> paths{};
  GetConnectedHidDevices(paths.data());
  // The remaining device moves up to entry 0, so entries follow the current list and not the index
  // Attach returned.
  EXPECT_EQ(simtest::TextOfPath(paths[0]), sim::InterfaceAt(staying).path);
  EXPECT_EQ(paths[1], nullptr);
  EXPECT_EQ(IsDeviceConnect(kVendor, kProduct, 1, 0), 0);
  EXPECT_EQ(openMyDevice_Overlapped(kVendor, kProduct, 1, 0, 1), nullptr);
  std::uint16_t vendor = 0, product = 0, version = 0;
  EXPECT_EQ(GetAttributes(handle, &vendor, &product, &version), 0);
  EXPECT_EQ(ReadDeviceInput_Overlapped(handle, buffer.data(), buffer.size()), 0);
  // The failed read must not leave a transfer behind that could still write into the buffer.
  EXPECT_EQ(sim::PendingTransfers(), 0u);

  // The slot is taken again only once the last handle on it is closed.
  EXPECT_NE(sim::AttachHid(kVendor, kProduct, 3), leaving);
  CloseDevice(handle);
  EXPECT_EQ(sim::AttachHid(kVendor, kProduct, 4), leaving);
  EXPECT_EQ(IsDeviceConnect(kVendor, kProduct, 4, 0), 1);
  EXPECT_TRUE(sim::OpenFiles().empty());
}

// The read is started on the platform directly, so it stays pending until the device is detached.
TEST_F(Unplug, TransferInFlightEndsWithTheDevice) {
  std::size_t index = sim::AttachHid(kVendor, kProduct, 0);
  void* handle = openMyDevice_Overlapped(kVendor, kProduct, 0, 0, 1);
  ASSERT_NE(handle, nullptr);
  platform::OVERLAPPED overlapped{};
  std::array<std::uint8_t, 8> buffer{};
  platform::ReadFile(handle, buffer.data(), buffer.size(), nullptr, &overlapped);
  ASSERT_EQ(sim::PendingTransfers(), 1u);

  sim::Detach(index);

  EXPECT_EQ(sim::PendingTransfers(), 0u);
  // Internal holds the transfer's status and began at zero, so a nonzero value with nothing
  // pending means it ended with an error.
  EXPECT_NE(overlapped.Internal, 0u);
  // The answer is 0 because the device is gone, yet the handle is released, as the empty list of
  // open files shows.
  EXPECT_EQ(CloseDevice(handle), 0);
  EXPECT_TRUE(sim::OpenFiles().empty());
}

}  // namespace

// A sysfs and /dev fixture tree for the Linux side of the platform: hidraw nodes laid out as the
// kernel lays them out, under a temporary root the Linux side is pointed at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fixture {

struct UsbStrings {
  std::string manufacturer;
  std::string product;
  std::string serial;
};

class SysfsTree {
 public:
  SysfsTree();
  ~SysfsTree();
  SysfsTree(const SysfsTree&) = delete;
  SysfsTree& operator=(const SysfsTree&) = delete;

  // A HID device on interface `interfaceNumber` of a USB device with `interfaceCount`
  // interfaces, with its hidraw node hidraw<node>. USB devices are told apart by `port`.
  void AddUsb(unsigned node, std::uint16_t vendorId, std::uint16_t productId, unsigned port,
              unsigned interfaceNumber, unsigned interfaceCount, const UsbStrings& strings = {});
  // A HID device on another bus (0x18: I2C), with no USB device above it; the kernel gives its
  // IDs 32 bits.
  void AddOther(unsigned node, std::uint16_t bus, std::uint32_t vendorId, std::uint32_t productId,
                const std::string& uniq);
  // The device file of a node as a FIFO, so that a test feeds and drains it.
  void MakeFifo(unsigned node);
  // The node leaves: its class entry, its device folder and its device file.
  void Remove(unsigned node);

  std::string DeviceFile(unsigned node) const;
  const std::filesystem::path& Root() const { return root_; }

 private:
  void AddHid(unsigned node, const std::filesystem::path& parent, std::uint16_t bus,
              std::uint32_t vendorId, std::uint32_t productId, const std::string& hidName,
              const std::string& uniq);
  std::filesystem::path root_;
};

}  // namespace fixture

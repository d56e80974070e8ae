// What the kernel writes in sysfs for a HID interface on a USB device, in the files the Linux side
// of the platform reads. The VM test holds a real usbhid device to it and the hidraw tests hold
// their fixture trees to it, so that a fixture cannot drift from the kernel unseen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace fixture {

struct UsbInterfaceLayout {
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::uint16_t bcdDevice;
  unsigned interfaceNumber;
  unsigned interfaceCount;
  std::string manufacturer;
  std::string product;
  std::string serial;
};

// Each file the platform reads, by its place above the HID device folder ("hid/uevent:HID_ID",
// "interface/bInterfaceNumber", "usb/serial"), with the text the kernel writes in it.
using UsbFacts = std::map<std::string, std::string>;

UsbFacts ExpectedUsbFacts(const UsbInterfaceLayout& layout);
// The same files as a tree holds them, starting from a hidraw node's folder in sys/class/hidraw.
UsbFacts ReadUsbFacts(const std::filesystem::path& hidrawClassEntry);
// The facts that differ, one per line, as "file: wanted 'X', found 'Y'"; empty when none does.
std::string DescribeDifferences(const UsbFacts& wanted, const UsbFacts& found);

}  // namespace fixture

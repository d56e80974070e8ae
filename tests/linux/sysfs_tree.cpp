/*
 * Builds a throwaway sysfs and dev tree in a temporary folder and points the hidraw code at it for
 * as long as the tree object lives. USB and other devices differ only in the parent folder and IDs
 * they supply; both then go through AddHid, which writes the HID folder, the class links and the
 * device file. The root is set through a free function and not per tree, so only one tree should
 * be alive at a time.
 */
#include "tests/linux/sysfs_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "hid/hidraw_sysfs.h"

namespace fixture {

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders, replaces earlier content and ends the text with a newline, so
// even an empty text leaves a one-byte file.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

// The format must take exactly one unsigned value; a result longer than 31 characters would be
// cut.
std::string Hex(unsigned value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

SysfsTree::SysfsTree() {
  // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
  // the real folder name.
  std::string pattern = (fs::temp_directory_path() / "klav-sysfs-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder can be made");
  root_ = pattern;
  fs::create_directories(root_ / "sys/class/hidraw");
  fs::create_directories(root_ / "dev");
  hidraw::SetSystemRoot(root_.string());
}

SysfsTree::~SysfsTree() {
  hidraw::SetSystemRoot("");
  // With the error_code overload a failed cleanup throws nothing out of the destructor.
  std::error_code error;
  fs::remove_all(root_, error);
}

void SysfsTree::AddUsb(unsigned node, std::uint16_t vendorId, std::uint16_t productId,
                       unsigned port, unsigned interfaceNumber, unsigned interfaceCount,
                       const UsbStrings& strings) {
  // Port 1 with interface 1 gives 1-1 and 1-1:1.1. Calls with the same port share the USB folder,
  // which is how a composite device is built.
  std::string device = "1-" + std::to_string(port);
  fs::path usb = root_ / "sys/devices/pci0000:00/0000:00:14.0/usb1" / device;
  Write(usb / "bNumInterfaces", Hex(interfaceCount, "%2u"));
  Write(usb / "idVendor", Hex(vendorId, "%04x"));
  Write(usb / "idProduct", Hex(productId, "%04x"));
  Write(usb / "bcdDevice", "0112");
  // An empty string writes no file, so the attribute is absent and not blank.
  if (!strings.manufacturer.empty()) Write(usb / "manufacturer", strings.manufacturer);
  if (!strings.product.empty()) Write(usb / "product", strings.product);
  if (!strings.serial.empty()) Write(usb / "serial", strings.serial);
  fs::path interface = usb / (device + ":1." + std::to_string(interfaceNumber));
  Write(interface / "bInterfaceNumber", Hex(interfaceNumber, "%02x"));
  // usbhid names the device by its USB strings and takes the serial number as its unique ID.
  AddHid(node, interface, 0x03, vendorId, productId, strings.manufacturer + " " + strings.product,
         strings.serial);
}

void SysfsTree::AddOther(unsigned node, std::uint16_t bus, std::uint32_t vendorId,
                         std::uint32_t productId, const std::string& uniq) {
  AddHid(node, root_ / "sys/devices/platform/i2c-0", bus, vendorId, productId, "Fixture device",
         uniq);
}

void SysfsTree::AddHid(unsigned node, const fs::path& parent, std::uint16_t bus,
                       std::uint32_t vendorId, std::uint32_t productId, const std::string& hidName,
                       const std::string& uniq) {
  std::string name = "hidraw" + std::to_string(node);
  // Bus 3, vendor 7E1A, product 3C52 and node 0 give 0003:7E1A:3C52.0001. The folder keeps only
  // the low 16 bits of each ID, while the uevent file below carries all 32.
  std::string folder = Hex(bus, "%04X:") + Hex(vendorId & 0xFFFF, "%04X:") +
                       Hex(productId & 0xFFFF, "%04X.") + Hex(node + 1, "%04X");
  fs::path hid = parent / folder;
  Write(hid / "uevent", "DRIVER=hid-generic\nHID_ID=" + Hex(bus, "%04X:") + Hex(vendorId, "%08X:") +
                            Hex(productId, "%08X") + "\nHID_NAME=" + hidName +
                            "\nHID_PHYS=fixture\nHID_UNIQ=" + uniq + "\nMODALIAS=hid:fixture");
  // As in sysfs: the class entry and the node's "device" link are relative symbolic links.
  fs::path nodeFolder = hid / "hidraw" / name;
  fs::create_directories(nodeFolder);
  // Resolved from the node's folder, two levels up is the HID folder itself.
  fs::create_directory_symlink("../..", nodeFolder / "device");
  fs::create_directory_symlink(fs::relative(nodeFolder, root_ / "sys/class/hidraw"),
                               root_ / "sys/class/hidraw" / name);
  Write(DeviceFile(node), "");
}

void SysfsTree::MakeFifo(unsigned node) {
  // mkfifo fails on an existing path, so the regular file goes first. Add the node before this
  // call, since writing its device file through a FIFO would wait for a reader.
  fs::remove(DeviceFile(node));
  mkfifo(DeviceFile(node).c_str(), 0600);
}

void SysfsTree::Remove(unsigned node) {
  std::string name = "hidraw" + std::to_string(node);
  fs::path link = root_ / "sys/class/hidraw" / name;
  // Resolved before the class link is removed, because the path runs through it. Only the HID
  // folder is deleted; the parent's files stay.
  fs::path device = fs::canonical(link / "device");
  fs::remove(link);
  fs::remove_all(device);
  fs::remove(DeviceFile(node));
}

std::string SysfsTree::DeviceFile(unsigned node) const {
  return (root_ / "dev" / ("hidraw" + std::to_string(node))).string();
}

}  // namespace fixture

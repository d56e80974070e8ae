/*
 * Computes the sysfs text expected for a USB HID interface, reads the same text from a real or
 * fixture tree, and compares the two. ExpectedUsbFacts and ReadUsbFacts fill maps under the same
 * keys, so DescribeDifferences can match them entry by entry. A file or uevent key that cannot be
 * read becomes a marker text rather than an error, and so shows up as a difference.
 */
#include "tests/linux/usb_layout.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fixture {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUeventKeys[] = {"DRIVER", "HID_ID", "HID_NAME", "HID_UNIQ"};
constexpr const char* kInterfaceFiles[] = {"bInterfaceNumber"};
constexpr const char* kUsbFiles[] = {"bNumInterfaces", "idVendor", "idProduct", "bcdDevice",
                                     "manufacturer",   "product",  "serial"};

// The format must hold exactly one unsigned conversion; text beyond 31 characters is cut off.
std::string Format(const char* format, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "(missing)";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

UsbFacts ExpectedUsbFacts(const UsbInterfaceLayout& layout) {
  UsbFacts facts;
  facts["hid/uevent:DRIVER"] = "hid-generic";
  // Vendor 0x1234 and product 0xABCD give "0003:00001234:0000ABCD".
  facts["hid/uevent:HID_ID"] =
      Format("0003:%08X:", layout.vendorId) + Format("%08X", layout.productId);
  // usbhid names the device by its manufacturer and product strings and takes the serial
  // number's string as its unique ID.
  facts["hid/uevent:HID_NAME"] = layout.manufacturer + " " + layout.product;
  facts["hid/uevent:HID_UNIQ"] = layout.serial;
  facts["interface/bInterfaceNumber"] = Format("%02x\n", layout.interfaceNumber);
  // Padded with a space, not a zero: one interface reads " 1" and a newline.
  facts["usb/bNumInterfaces"] = Format("%2u\n", layout.interfaceCount);
  facts["usb/idVendor"] = Format("%04x\n", layout.vendorId);
  facts["usb/idProduct"] = Format("%04x\n", layout.productId);
  facts["usb/bcdDevice"] = Format("%04x\n", layout.bcdDevice);
  facts["usb/manufacturer"] = layout.manufacturer + "\n";
  facts["usb/product"] = layout.product + "\n";
  facts["usb/serial"] = layout.serial + "\n";
  return facts;
}

UsbFacts ReadUsbFacts(const fs::path& hidrawClassEntry) {
  UsbFacts facts;
  std::error_code error;
  // The links must be resolved first, since parent_path only trims the path's text and would
  // otherwise climb the class folder instead of the device tree.
  fs::path hid = fs::canonical(hidrawClassEntry / "device", error);
  if (error) return facts;
  fs::path interface = hid.parent_path();
  fs::path usb = interface.parent_path();
  std::istringstream uevent(Contents(hid / "uevent"));
  std::map<std::string, std::string> values;
  // Splits at the first '=', so a value may contain more of them. getline drops the newline, which
  // is why the expected uevent facts end without one.
  for (std::string line; std::getline(uevent, line);)
    if (auto equals = line.find('='); equals != std::string::npos)
      values[line.substr(0, equals)] = line.substr(equals + 1);
  for (const char* key : kUeventKeys)
    facts[std::string("hid/uevent:") + key] = values.count(key) ? values[key] : "(missing)";
  for (const char* file : kInterfaceFiles)
    facts[std::string("interface/") + file] = Contents(interface / file);
  for (const char* file : kUsbFiles) facts[std::string("usb/") + file] = Contents(usb / file);
  return facts;
}

std::string DescribeDifferences(const UsbFacts& wanted, const UsbFacts& found) {
  std::string differences;
  // Only wanted keys are checked; extra ones in found go unreported.
  for (const auto& [file, text] : wanted) {
    auto it = found.find(file);
    std::string seen = it == found.end() ? "(not read)" : it->second;
    if (seen != text) differences += file + ": wanted '" + text + "', found '" + seen + "'\n";
  }
  return differences;
}

}  // namespace fixture

/*
 * Decides from the text of a HID device path whether it names a wanted device, comparing
 * lower-case hex digits at fixed offsets. Both matchers require the vendor and product digits
 * before they look at interface and collection, and differ in how they treat zero and absent
 * fields.
 */
#include "hid/device_path.h"

namespace hid {
namespace {

// Offsets into a path such as \\?\hid#vid_7e1a&pid_2b41&mi_01&col02, where 7e1a starts at 12 and
// 02 at 35.
constexpr std::size_t kVendorDigits = 12;
constexpr std::size_t kProductDigits = 21;
constexpr std::size_t kInterfaceField = 25;
constexpr std::size_t kInterfaceDigits = 29;
constexpr std::size_t kCollectionField = 31;
constexpr std::size_t kCollectionDigits = 35;
// Two hex digits hold numbers up to this; larger ones cannot appear in a path.
constexpr std::uint16_t kMaxTwoDigit = 0xFF;

// A position past the end of the path holds no character and equals nothing.
bool CharIs(std::u16string_view path, std::size_t pos, char expected) {
  return pos < path.size() && path[pos] == static_cast<char16_t>(expected);
}

bool TextAt(std::u16string_view path, std::size_t pos, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!CharIs(path, pos + i, text[i])) return false;
  return true;
}

// Lower-case hex with leading zeros, as "%04x" or "%02x" writes it.
bool HexAt(std::u16string_view path, std::size_t pos, std::uint16_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Highest digit first: 0x2b41 over four digits expects 2, b, 4, 1. Bits above the digits are
  // dropped, so 0x101 over two would pass as 01 without the callers' kMaxTwoDigit test.
  for (int i = 0; i < digits; ++i) {
    int shift = 4 * (digits - 1 - i);
    if (!CharIs(path, pos + i, kHex[(value >> shift) & 0xF])) return false;
  }
  return true;
}

}  // namespace

bool DevicePathHasIds(std::u16string_view path, std::uint16_t vendorId, std::uint16_t productId) {
  return HexAt(path, kVendorDigits, vendorId, 4) && HexAt(path, kProductDigits, productId, 4);
}

bool DevicePathMatches(std::u16string_view path, std::uint16_t vendorId, std::uint16_t productId,
                       std::uint16_t interfaceNumber, std::uint16_t collection) {
  if (vendorId == 0 || productId == 0) return false;
  if (interfaceNumber > kMaxTwoDigit || collection > kMaxTwoDigit) return false;
  if (!DevicePathHasIds(path, vendorId, productId)) return false;

  // With an mi field present, interface 0 must read 00 and so refuses mi_01.
  if (!CharIs(path, kInterfaceField, '&')) {
    if (interfaceNumber != 0) return false;
  } else if (TextAt(path, kInterfaceField + 1, "mi")) {
    if (!HexAt(path, kInterfaceDigits, interfaceNumber, 2)) return false;
  }

  // Collection 0, by contrast, accepts whichever col number the path carries.
  if (!CharIs(path, kCollectionField, '&')) {
    if (collection != 0) return false;
  } else if (TextAt(path, kCollectionField + 1, "col") && collection != 0) {
    if (!HexAt(path, kCollectionDigits, collection, 2)) return false;
  }
  return true;
}

bool DevicePathLooselyMatches(std::u16string_view path, std::uint16_t vendorId,
                              std::uint16_t productId, std::uint16_t interfaceNumber,
                              std::uint16_t collection) {
  if (interfaceNumber > kMaxTwoDigit || collection > kMaxTwoDigit) return false;
  if (!DevicePathHasIds(path, vendorId, productId)) return false;
  // Zero skips the test, so interface 0 accepts mi_01 here; other numbers compare the digits
  // without checking for mi or col.
  if (interfaceNumber != 0 && !HexAt(path, kInterfaceDigits, interfaceNumber, 2)) return false;
  if (collection != 0 && !HexAt(path, kCollectionDigits, collection, 2)) return false;
  return true;
}

}  // namespace hid

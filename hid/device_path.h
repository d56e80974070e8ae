// Tests of a HID device path against vendor, product, interface and collection numbers.
//
// The numbers are read as lower-case hex text at fixed character positions of the path, where
// the platform's usual layout "\\?\hid#vid_vvvv&pid_pppp&mi_ii&colcc#..." puts them.
#pragma once

#include <cstdint>
#include <string_view>

namespace hid {

// The 16-bit number a 32-bit export argument carries; its upper half is ignored.
inline std::uint16_t Low16(std::uint32_t value) {
  return static_cast<std::uint16_t>(value);
}

// The strict test of the opening walk and of the counting query.
bool DevicePathMatches(std::u16string_view path, std::uint16_t vendorId, std::uint16_t productId,
                       std::uint16_t interfaceNumber, std::uint16_t collection);

// The looser test of the presence query: only the digit fields are compared, and a zero
// interface or collection number is not tested.
bool DevicePathLooselyMatches(std::u16string_view path, std::uint16_t vendorId,
                              std::uint16_t productId, std::uint16_t interfaceNumber,
                              std::uint16_t collection);

// Vendor and product digits alone: the headset test.
bool DevicePathHasIds(std::u16string_view path, std::uint16_t vendorId, std::uint16_t productId);

}  // namespace hid

// The opening walk: every interface opened, then tested.
#include "hid/open_device.h"

#include "hid/device_path.h"
#include "hid/interface_list.h"

namespace hid {

using namespace platform;

// Asks the device itself, so it needs an open handle; OpenDevice therefore runs it after the
// cheaper path test.
bool AttributesMatch(HANDLE device, std::uint16_t vendorId, std::uint16_t productId) {
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  return HidD_GetAttributes(device, &attributes) && attributes.VendorID == vendorId &&
         attributes.ProductID == productId;
}

HANDLE OpenDevice(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t interfaceNumber,
                  std::uint16_t collection, std::uint16_t occurrence, const OpenMode& mode) {
  // Stays null when nothing matches, so callers test for null and not for INVALID_HANDLE_VALUE.
  HANDLE found = nullptr;
  std::uint16_t accepted = 0;
  ForEachInterface(kOpenWalkLimit, [&](DWORD, std::u16string_view path) {
    // Every interface reached is opened before it is tested: one that refuses the access is
    // skipped whatever its path says.
    HANDLE device = CreateFileW(path.data(), mode.access, mode.shareMode, nullptr, mode.creation,
                                mode.flags, nullptr);
    // Answering false moves the walk on to the next interface.
    if (device == INVALID_HANDLE_VALUE) return false;
    // The order matters: the counter rises only after both tests pass. With occurrence 2 the first
    // match makes it 1 and is closed, the second makes it 2 and is kept. Occurrence 0 acts like 1.
    if (DevicePathMatches(path, vendorId, productId, interfaceNumber, collection) &&
        AttributesMatch(device, vendorId, productId) && ++accepted >= occurrence) {
      found = device;
      return true;
    }
    // Reached by mismatches and by matches that come before the wanted one.
    CloseHandle(device);
    return false;
  });
  return found;
}

}  // namespace hid

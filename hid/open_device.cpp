/*
 * Opens the HID interface that matches the given numbers and hands its handle to the host. The
 * exports cut their arguments to 16 bits, pick an OpenMode and call OpenDevice. That walks the
 * interfaces in list order, opening each one, testing its path and then its attributes, and
 * counting matches until the wanted occurrence. Handles passed over are closed on the way; the one
 * returned stays open and belongs to the caller.
 */
#include "hid/open_device.h"

#include "exports/klav.h"
#include "hid/device_path.h"
#include "hid/interface_list.h"

namespace hid {

using namespace platform;

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Fields follow OpenMode's order: access, share mode, creation, flags.
constexpr OpenMode kWriteOnly{GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING, 0};
// The overlapped flag is fixed at opening, so a handle meant for the timed transfers has to come
// from a mode that carries it.
constexpr OpenMode kOverlapped{GENERIC_READ | GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL};
constexpr OpenMode kReadWrite{GENERIC_READ | GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING, 0};

}  // namespace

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

using hid::Low16;

extern "C" {

void* openMyDevice(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                   std::uint32_t collection, std::uint32_t occurrence) {
  // An argument of 0x00011234 is searched for as 0x1234; the occurrence is cut the same way.
  return hid::OpenDevice(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                         Low16(collection), Low16(occurrence), hid::kWriteOnly);
}

void* openMyDevice_Overlapped(std::uint32_t vendorId, std::uint32_t productId,
                              std::uint32_t interfaceNumber, std::uint32_t collection,
                              std::uint32_t occurrence) {
  return hid::OpenDevice(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                         Low16(collection), Low16(occurrence), hid::kOverlapped);
}

void* openMyDevice_Read(std::uint32_t vendorId, std::uint32_t productId,
                        std::uint32_t interfaceNumber, std::uint32_t collection,
                        std::uint32_t occurrence) {
  return hid::OpenDevice(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                         Low16(collection), Low16(occurrence), hid::kReadWrite);
}

// The last four arguments go to CreateFileW in full, without the 16-bit cut, so the host decides
// access, sharing, creation and flags itself.
void* openMyDevice_Overlapped_Test(std::uint32_t vendorId, std::uint32_t productId,
                                   std::uint32_t interfaceNumber, std::uint32_t collection,
                                   std::uint32_t occurrence, std::uint32_t access,
                                   std::uint32_t shareMode, std::uint32_t creation,
                                   std::uint32_t flagsAndAttributes) {
  return hid::OpenDevice(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                         Low16(collection), Low16(occurrence),
                         hid::OpenMode{access, shareMode, creation, flagsAndAttributes});
}

}  // extern "C"

// Operations on a HID handle that the host holds. Each answers 0 without reaching the platform
// for an all-ones handle, or for a null buffer that bytes would pass through.
#pragma once

#include <cstdint>

#include "hid/platform.h"

namespace hid {

// Cancels, flushes and closes; 1 only when all three succeeded.
int CloseHostHandle(platform::HANDLE device);
// The attributes query; the IDs and version are written whatever it answered.
int ReadAttributes(platform::HANDLE device, std::uint16_t* vendorId, std::uint16_t* productId,
                   std::uint16_t* versionNumber);

int FetchFeature(platform::HANDLE device, void* report, std::uint32_t length);
int SendFeature(platform::HANDLE device, void* report, std::uint32_t length);
int FetchInput(platform::HANDLE device, void* report, std::uint32_t length);
int SendOutput(platform::HANDLE device, void* report, std::uint32_t length);
int ReadManufacturer(platform::HANDLE device, void* buffer, std::uint32_t length);
int ReadProduct(platform::HANDLE device, void* buffer, std::uint32_t length);
int ReadSerialNumber(platform::HANDLE device, void* buffer, std::uint32_t length);

// A plain read or write of the device file.
int ReadInput(platform::HANDLE device, void* buffer, std::uint32_t length);
int WriteOutput(platform::HANDLE device, const void* buffer, std::uint32_t length);

// An unnamed, manual-reset event, not signalled, for the transfers below.
platform::HANDLE MakeTransferEvent();
// An overlapped read or write on `event` that waits at most 100 ms; on time-out the transfer is
// cancelled and the input queue emptied. The event is left reset.
int ReadInputWithin100Ms(platform::HANDLE device, platform::HANDLE event, void* buffer,
                         std::uint32_t length);
int WriteOutputWithin100Ms(platform::HANDLE device, platform::HANDLE event, const void* buffer,
                           std::uint32_t length);

}  // namespace hid

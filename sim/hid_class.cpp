// The simulated HID class library: reports, strings and attributes of the device behind an open
// interface.
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "hid/platform.h"
#include "sim/bus_state.h"

namespace platform {
namespace {

using namespace sim;

using ReportCall = bool (Device::*)(std::span<std::uint8_t>);
using WriteReportCall = bool (Device::*)(std::span<const std::uint8_t>);
using StringCall = std::u16string (Device::*)() const;

// Every bit of needAccess must have been granted at the open. With needAccess 0 the last test
// always holds, so a handle opened with no access at all still passes.
bool MayUse(const Opened& f, const void* report, ULONG length, DWORD needAccess) {
  return f.file && report && length > 0 && (f.file->access & needAccess) == needAccess;
}

// Shared path of the calls that fill a report: a set fault answers before the device is touched,
// then the handle, buffer and access are checked, and only then does the device method passed in
// `call` write into the caller's buffer.
BOOLEAN ReadReport(Op op, HANDLE device, void* report, ULONG length, ReportCall call,
                   DWORD needAccess) {
  Entry e(op, device);
  e.call.a = length;
  if (e.fault) return e.Return<BOOLEAN>(*e.fault);
  Opened f = OpenedFile(device);
  bool ok = MayUse(f, report, length, needAccess);
  if (ok) {
    auto* bytes = static_cast<std::uint8_t*>(report);
    ok = (f.interface->device.get()->*call)({bytes, length});
    // Only a successful read hands its bytes on; after a refusal the buffer holds nothing the
    // device vouched for.
    if (ok) e.KeepData(bytes, length);
  }
  return e.Return<BOOLEAN>(ok ? 1 : 0);
}

// The mirror of ReadReport for reports going out. The bytes are known at entry, so they are kept
// before the fault check, and a call that fails still shows what the caller tried to send.
BOOLEAN WriteReport(Op op, HANDLE device, const void* report, ULONG length, WriteReportCall call,
                    DWORD needAccess) {
  Entry e(op, device);
  e.call.a = length;
  auto* bytes = static_cast<const std::uint8_t*>(report);
  if (bytes) e.KeepData(bytes, length);
  if (e.fault) return e.Return<BOOLEAN>(*e.fault);
  Opened f = OpenedFile(device);
  bool ok = MayUse(f, report, length, needAccess);
  if (ok) ok = (f.interface->device.get()->*call)(std::span(bytes, length));
  return e.Return<BOOLEAN>(ok ? 1 : 0);
}

// Copies a device string with its terminator, or nothing at all: a buffer that is too short gets
// no truncated text. The string is returned by value and may need memory, hence the handler around
// the whole body.
BOOLEAN ReadString(Op op, HANDLE device, void* buffer, ULONG length, StringCall text) try {
  Entry e(op, device);
  e.call.a = length;
  if (e.fault) return e.Return<BOOLEAN>(*e.fault);
  Opened f = OpenedFile(device);
  std::u16string value = f.file ? (f.interface->device.get()->*text)() : std::u16string();
  // Lengths are in bytes, the string's size in 16-bit units: a text of 2 characters needs (2 + 1)
  // * 2 = 6 bytes, so a length of 5 fails.
  std::size_t bytes = (value.size() + 1) * sizeof(char16_t);
  bool ok = f.file && buffer && length >= bytes;
  if (ok) std::memcpy(buffer, value.c_str(), bytes);
  return e.Return<BOOLEAN>(ok ? 1 : 0);
} catch (const std::bad_alloc&) {
  // The Entry is already destroyed when this handler runs, so the last error is set directly.
  LastError() = ERROR_NOT_ENOUGH_MEMORY;
  return 0;
}

}  // namespace

void HidD_GetHidGuid(GUID* hidGuid) {
  // No handle and no fault are involved here, so the call takes the mutex and records itself
  // instead of going through an Entry.
  std::lock_guard lock(S().mutex);
  *hidGuid = GUID_DEVINTERFACE_HID;
  Record(Call{Op::GetHidGuid}, 0);
}

BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) {
  Entry e(Op::GetAttributes, device);
  if (e.fault) return e.Return<BOOLEAN>(*e.fault);
  Opened f = OpenedFile(device);
  // The caller must set Size before the call; any other value fails and leaves the structure
  // untouched. attributesFail lets an interface refuse this query alone.
  if (!f.file || !attributes || attributes->Size != sizeof(HIDD_ATTRIBUTES) ||
      f.interface->attributesFail)
    return e.Return<BOOLEAN>(0);
  attributes->VendorID = f.interface->vendorId;
  attributes->ProductID = f.interface->productId;
  attributes->VersionNumber = f.interface->version;
  return e.Return<BOOLEAN>(1);
}

BOOLEAN HidD_SetOutputReport(HANDLE device, void* report, ULONG length) {
  return WriteReport(Op::SetOutputReport, device, report, length, &Device::SetOutputReport,
                     GENERIC_WRITE);
}
BOOLEAN HidD_GetInputReport(HANDLE device, void* report, ULONG length) {
  return ReadReport(Op::GetInputReport, device, report, length, &Device::GetInputReport,
                    GENERIC_READ);
}
// Feature reports ask for no access bits in either direction, so they work on a handle opened with
// access 0, unlike the input and output reports above.
BOOLEAN HidD_GetFeature(HANDLE device, void* report, ULONG length) {
  return ReadReport(Op::GetFeature, device, report, length, &Device::GetFeature, 0);
}
BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length) {
  return WriteReport(Op::SetFeature, device, report, length, &Device::SetFeature, 0);
}

BOOLEAN HidD_FlushQueue(HANDLE device) {
  Entry e(Op::FlushQueue, device);
  if (e.fault) return e.Return<BOOLEAN>(*e.fault);
  Opened f = OpenedFile(device);
  // Succeeds for any open interface, whether or not reports were queued.
  if (f.file) f.interface->device->FlushInput();
  return e.Return<BOOLEAN>(f.file ? 1 : 0);
}

BOOLEAN HidD_GetManufacturerString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(Op::GetManufacturerString, device, buffer, length, &Device::Manufacturer);
}
BOOLEAN HidD_GetProductString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(Op::GetProductString, device, buffer, length, &Device::Product);
}
BOOLEAN HidD_GetSerialNumberString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(Op::GetSerialNumberString, device, buffer, length, &Device::SerialNumber);
}

}  // namespace platform

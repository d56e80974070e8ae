// Handle operations on a HID handle that the host holds.
#include "exports/klav.h"
#include "hid/close_handle.h"
#include "hid/host_buffer.h"
#include "hid/platform.h"

using namespace platform;

namespace {

// Matches the all-ones value CreateFileW answers on failure; null is a different value and does
// not match.
bool Invalid(void* device) {
  return device == INVALID_HANDLE_VALUE;
}

// Neither an all-ones handle nor a null buffer that bytes would pass through reaches the platform.
bool Refused(void* device, const void* buffer, std::uint32_t length) {
  return Invalid(device) || hid::MissingBuffer(buffer, length);
}

}  // namespace

extern "C" {

int CloseDevice(void* device) {
  if (Invalid(device)) return 0;
  // Only a close that CloseHidHandle reports as complete answers 1, so a 0 here can also follow an
  // attempted close.
  return hid::CloseHidHandle(device).complete ? 1 : 0;
}

// All three outputs are required, and a null one ends the call before the device is asked. Past
// that check they are written whatever the query answers, so the return value decides whether they
// mean anything.
int GetAttributes(void* device, std::uint16_t* vendorId, std::uint16_t* productId,
                  std::uint16_t* versionNumber) {
  if (Invalid(device) || !vendorId || !productId || !versionNumber) return 0;
  HIDD_ATTRIBUTES attributes{};
  // The HID library identifies the record by its size, so this must be set before the query.
  attributes.Size = sizeof attributes;
  BOOLEAN ok = HidD_GetAttributes(device, &attributes);
  *vendorId = attributes.VendorID;
  *productId = attributes.ProductID;
  *versionNumber = attributes.VersionNumber;
  return ok;
}

// A null report with length 8 answers 0 here; with length 0 it counts as not missing and the
// platform call is made.
int GetFeature(void* device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_GetFeature(device, report, length);
}
int SetFeature(void* device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_SetFeature(device, report, length);
}
int GetInputReport(void* device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_GetInputReport(device, report, length);
}
int SetOutputReport(void* device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_SetOutputReport(device, report, length);
}
// The length counts bytes, not characters: 64 bytes hold 32 UTF-16 units, terminator included.
int GetManufacturerString(void* device, void* buffer, std::uint32_t length) {
  return Refused(device, buffer, length) ? 0 : HidD_GetManufacturerString(device, buffer, length);
}
int GetProductString(void* device, void* buffer, std::uint32_t length) {
  return Refused(device, buffer, length) ? 0 : HidD_GetProductString(device, buffer, length);
}
int GetSerialNumberString(void* device, void* buffer, std::uint32_t length) {
  return Refused(device, buffer, length) ? 0 : HidD_GetSerialNumberString(device, buffer, length);
}

int ReadDeviceInput(void* device, void* buffer, std::uint32_t length) {
  if (Refused(device, buffer, length)) return 0;
  // ReadFile needs somewhere to put the count because no OVERLAPPED is passed. The count stays
  // here; the host learns only whether the call succeeded.
  DWORD transferred = 0;
  return ReadFile(device, buffer, length, &transferred, nullptr);
}

int WriteDeviceOutput(void* device, const void* buffer, std::uint32_t length) {
  if (Refused(device, buffer, length)) return 0;
  DWORD transferred = 0;
  return WriteFile(device, buffer, length, &transferred, nullptr);
}

int return123() {
  return 123;
}

}  // extern "C"

// Handle operations on a HID handle that the host holds.
#include "hid/handle_ops.h"

#include "hid/close_handle.h"
#include "hid/host_buffer.h"

namespace hid {

using namespace platform;

namespace {

bool Invalid(HANDLE device) {
  return device == INVALID_HANDLE_VALUE;
}

bool Refused(HANDLE device, const void* buffer, std::uint32_t length) {
  return Invalid(device) || MissingBuffer(buffer, length);
}

}  // namespace

int CloseHostHandle(HANDLE device) {
  if (Invalid(device)) return 0;
  return CloseHidHandle(device).complete ? 1 : 0;
}

int ReadAttributes(HANDLE device, std::uint16_t* vendorId, std::uint16_t* productId,
                   std::uint16_t* versionNumber) {
  if (Invalid(device) || !vendorId || !productId || !versionNumber) return 0;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  BOOLEAN ok = HidD_GetAttributes(device, &attributes);
  *vendorId = attributes.VendorID;
  *productId = attributes.ProductID;
  *versionNumber = attributes.VersionNumber;
  return ok;
}

int FetchFeature(HANDLE device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_GetFeature(device, report, length);
}
int SendFeature(HANDLE device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_SetFeature(device, report, length);
}
int FetchInput(HANDLE device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_GetInputReport(device, report, length);
}
int SendOutput(HANDLE device, void* report, std::uint32_t length) {
  return Refused(device, report, length) ? 0 : HidD_SetOutputReport(device, report, length);
}
int ReadManufacturer(HANDLE device, void* buffer, std::uint32_t length) {
  return Refused(device, buffer, length) ? 0 : HidD_GetManufacturerString(device, buffer, length);
}
int ReadProduct(HANDLE device, void* buffer, std::uint32_t length) {
  return Refused(device, buffer, length) ? 0 : HidD_GetProductString(device, buffer, length);
}
int ReadSerialNumber(HANDLE device, void* buffer, std::uint32_t length) {
  return Refused(device, buffer, length) ? 0 : HidD_GetSerialNumberString(device, buffer, length);
}

int ReadInput(HANDLE device, void* buffer, std::uint32_t length) {
  if (Refused(device, buffer, length)) return 0;
  DWORD transferred = 0;
  return ReadFile(device, buffer, length, &transferred, nullptr);
}

int WriteOutput(HANDLE device, const void* buffer, std::uint32_t length) {
  if (Refused(device, buffer, length)) return 0;
  DWORD transferred = 0;
  return WriteFile(device, buffer, length, &transferred, nullptr);
}

}  // namespace hid

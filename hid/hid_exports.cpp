// The HID exports: 32-bit arguments cut to the 16-bit numbers they carry, the work done by the
// HID operations.
#include "hid/device_path.h"
#include "hid/handle_ops.h"
#include "hid/open_device.h"
#include "hid/presence.h"
#include "klav.h"

using hid::Low16;

namespace {

// One event for each direction of the overlapped exports, made at load and kept for the life of
// the process: the exports take no event from the host.
platform::HANDLE const gReadEvent = hid::MakeTransferEvent();
platform::HANDLE const gWriteEvent = hid::MakeTransferEvent();

void* Open(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
           std::uint32_t collection, std::uint32_t occurrence, const hid::OpenMode& mode) {
  return hid::OpenDevice(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                         Low16(collection), Low16(occurrence), mode);
}

}  // namespace

extern "C" {

void* openMyDevice(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                   std::uint32_t collection, std::uint32_t occurrence) {
  return Open(vendorId, productId, interfaceNumber, collection, occurrence, hid::kWriteOnly);
}

void* openMyDevice_Overlapped(std::uint32_t vendorId, std::uint32_t productId,
                              std::uint32_t interfaceNumber, std::uint32_t collection,
                              std::uint32_t occurrence) {
  return Open(vendorId, productId, interfaceNumber, collection, occurrence, hid::kOverlapped);
}

void* openMyDevice_Read(std::uint32_t vendorId, std::uint32_t productId,
                        std::uint32_t interfaceNumber, std::uint32_t collection,
                        std::uint32_t occurrence) {
  return Open(vendorId, productId, interfaceNumber, collection, occurrence, hid::kReadWrite);
}

void* openMyDevice_Overlapped_Test(std::uint32_t vendorId, std::uint32_t productId,
                                   std::uint32_t interfaceNumber, std::uint32_t collection,
                                   std::uint32_t occurrence, std::uint32_t access,
                                   std::uint32_t shareMode, std::uint32_t creation,
                                   std::uint32_t flagsAndAttributes) {
  return Open(vendorId, productId, interfaceNumber, collection, occurrence,
              hid::OpenMode{access, shareMode, creation, flagsAndAttributes});
}

int CloseDevice(void* device) {
  return hid::CloseHostHandle(device);
}

int GetAttributes(void* device, std::uint16_t* vendorId, std::uint16_t* productId,
                  std::uint16_t* versionNumber) {
  return hid::ReadAttributes(device, vendorId, productId, versionNumber);
}

int GetFeature(void* device, void* report, std::uint32_t length) {
  return hid::FetchFeature(device, report, length);
}
int SetFeature(void* device, void* report, std::uint32_t length) {
  return hid::SendFeature(device, report, length);
}
int GetInputReport(void* device, void* report, std::uint32_t length) {
  return hid::FetchInput(device, report, length);
}
int SetOutputReport(void* device, void* report, std::uint32_t length) {
  return hid::SendOutput(device, report, length);
}
int GetManufacturerString(void* device, void* buffer, std::uint32_t length) {
  return hid::ReadManufacturer(device, buffer, length);
}
int GetProductString(void* device, void* buffer, std::uint32_t length) {
  return hid::ReadProduct(device, buffer, length);
}
int GetSerialNumberString(void* device, void* buffer, std::uint32_t length) {
  return hid::ReadSerialNumber(device, buffer, length);
}

int ReadDeviceInput(void* device, void* buffer, std::uint32_t length) {
  return hid::ReadInput(device, buffer, length);
}
int WriteDeviceOutput(void* device, const void* buffer, std::uint32_t length) {
  return hid::WriteOutput(device, buffer, length);
}
int ReadDeviceInput_Overlapped(void* device, void* buffer, std::uint32_t length) {
  return hid::ReadInputWithin100Ms(device, gReadEvent, buffer, length);
}
int WriteDeviceOutput_Overlapped(void* device, const void* buffer, std::uint32_t length) {
  return hid::WriteOutputWithin100Ms(device, gWriteEvent, buffer, length);
}

// The sign of life a host checks before anything else.
int return123() {
  return 123;
}

int IsDeviceConnect(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                    std::uint32_t collection) {
  return hid::IsConnected(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                          Low16(collection))
             ? 1
             : 0;
}

int IsDeviceConnect_Number(std::uint32_t vendorId, std::uint32_t productId,
                           std::uint32_t interfaceNumber, std::uint32_t collection) {
  return hid::CountConnected(Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                             Low16(collection));
}

int GetConnectedHidDevices(const klav_wchar** paths) {
  if (paths == nullptr) return 0;
  hid::ListConnected(paths);
  return 1;
}

int IsVRFound() {
  return hid::HeadsetFound() ? 1 : 0;
}

}  // extern "C"

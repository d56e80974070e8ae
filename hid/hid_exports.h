// Generic HID exports: opening by numbers, handle operations and presence queries.
// Numbers are 16-bit values carried in 32-bit arguments whose upper half is ignored.
#pragma once

#include <cstdint>

extern "C" {

// Opening walk: the handle of the occurrence-th interface whose path and attributes match, or
// null. The four differ only in how they open the path.
void* openMyDevice(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                   std::uint32_t collection, std::uint32_t occurrence);
void* openMyDevice_Overlapped(std::uint32_t vendorId, std::uint32_t productId,
                              std::uint32_t interfaceNumber, std::uint32_t collection,
                              std::uint32_t occurrence);
void* openMyDevice_Read(std::uint32_t vendorId, std::uint32_t productId,
                        std::uint32_t interfaceNumber, std::uint32_t collection,
                        std::uint32_t occurrence);
void* openMyDevice_Overlapped_Test(std::uint32_t vendorId, std::uint32_t productId,
                                   std::uint32_t interfaceNumber, std::uint32_t collection,
                                   std::uint32_t occurrence, std::uint32_t access,
                                   std::uint32_t shareMode, std::uint32_t creation,
                                   std::uint32_t flagsAndAttributes);

// Handle operations.
int CloseDevice(void* device);
int GetAttributes(void* device, std::uint16_t* vendorId, std::uint16_t* productId,
                  std::uint16_t* versionNumber);
int GetFeature(void* device, void* report, std::uint32_t length);
int SetFeature(void* device, void* report, std::uint32_t length);
int GetInputReport(void* device, void* report, std::uint32_t length);
int SetOutputReport(void* device, void* report, std::uint32_t length);
int GetManufacturerString(void* device, void* buffer, std::uint32_t length);
int GetProductString(void* device, void* buffer, std::uint32_t length);
int GetSerialNumberString(void* device, void* buffer, std::uint32_t length);
int ReadDeviceInput(void* device, void* buffer, std::uint32_t length);
int WriteDeviceOutput(void* device, const void* buffer, std::uint32_t length);
int ReadDeviceInput_Overlapped(void* device, void* buffer, std::uint32_t length);
int WriteDeviceOutput_Overlapped(void* device, const void* buffer, std::uint32_t length);
int return123();

// Presence queries: read device paths only, open nothing.
int IsDeviceConnect(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                    std::uint32_t collection);
int IsDeviceConnect_Number(std::uint32_t vendorId, std::uint32_t productId,
                           std::uint32_t interfaceNumber, std::uint32_t collection);
int GetConnectedHidDevices(const char16_t** paths);
int IsVRFound();

}  // extern "C"

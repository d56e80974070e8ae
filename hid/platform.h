// The seam between the library and the operating system.
//
// Every platform operation the library uses, under its Win32 name and with Win32-shaped
// parameters. Exactly one implementation is linked into each binary: platform_win32.cpp on
// Windows, the simulated bus of sim/ everywhere else. The types mirror the Win32 layouts on
// the 32-bit and the 64-bit target, so the Windows layer forwards pointers unchanged.
#pragma once

#include <cstdint>

namespace platform {

using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using WCHAR = char16_t;
using HANDLE = void*;
using HDEVINFO = void*;
using ULONG_PTR = std::uintptr_t;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};

// The path runs past the declared array; the record's size field is the size SetupAPI
// expects: 6 from a 32-bit caller (the system packs the record there), 8 from a 64-bit one.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};
inline constexpr DWORD kDetailDataSize = sizeof(void*) == 8 ? 8 : 6;

struct HIDD_ATTRIBUTES {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};

struct LARGE_INTEGER {
  std::int64_t QuadPart;
};

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

inline constexpr DWORD DIGCF_PRESENT = 0x02;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;

// SetupAPI
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, void* hwndParent,
                              DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, void* deviceInfoData, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData);
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list);

// HID class library
void HidD_GetHidGuid(GUID* hidGuid);
BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes);
BOOLEAN HidD_SetOutputReport(HANDLE device, void* report, ULONG length);
BOOLEAN HidD_GetInputReport(HANDLE device, void* report, ULONG length);
BOOLEAN HidD_GetFeature(HANDLE device, void* report, ULONG length);
BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length);
BOOLEAN HidD_FlushQueue(HANDLE device);
BOOLEAN HidD_GetManufacturerString(HANDLE device, void* buffer, ULONG length);
BOOLEAN HidD_GetProductString(HANDLE device, void* buffer, ULONG length);
BOOLEAN HidD_GetSerialNumberString(HANDLE device, void* buffer, ULONG length);

// Kernel
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD length, DWORD* transferred,
               OVERLAPPED* overlapped);
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
BOOL CancelIo(HANDLE file);
BOOL CloseHandle(HANDLE object);
HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL ResetEvent(HANDLE event);
DWORD GetLastError();
void Sleep(DWORD milliseconds);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

}  // namespace platform

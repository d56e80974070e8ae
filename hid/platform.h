// The seam between the library and the operating system.
//
// Every platform operation the library uses, under its Win32 name and with Win32-shaped
// parameters. Exactly one implementation is linked into each binary: platform_win32.cpp into
// klav.dll, platform_linux.cpp (over hidraw) into libklav.so, the simulated bus of sim/ into the
// simulated libraries, the tests and the tools. The types mirror the Win32 layouts on the 32-bit
// and the 64-bit target, so the Windows layer forwards pointers unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
inline constexpr DWORD FILE_TYPE_UNKNOWN = 0;
inline constexpr DWORD FILE_TYPE_DISK = 1;
inline constexpr DWORD FILE_TYPE_CHAR = 2;
inline constexpr DWORD FILE_TYPE_PIPE = 3;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// The interface class of HID devices, which HidD_GetHidGuid answers.
inline constexpr GUID GUID_DEVINTERFACE_HID = {
    0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// A GUID as the last part of a device path spells it: lower-case hexadecimal in braces.
struct GuidText {
  char chars[39];  // 38 characters and the terminator
  constexpr std::string_view View() const { return {chars, sizeof chars - 1}; }
};
constexpr GuidText TextOf(const GUID& guid) {
  constexpr char kDigits[] = "0123456789abcdef";
  GuidText text{};
  std::size_t at = 0;
  auto put = [&](std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      text.chars[at++] = kDigits[(value >> shift) & 0xF];
  };
  text.chars[at++] = '{';
  put(guid.Data1, 8);
  text.chars[at++] = '-';
  put(guid.Data2, 4);
  text.chars[at++] = '-';
  put(guid.Data3, 4);
  text.chars[at++] = '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) text.chars[at++] = '-';
    put(guid.Data4[i], 2);
  }
  text.chars[at++] = '}';
  return text;
}
inline constexpr GuidText kHidClassText = TextOf(GUID_DEVINTERFACE_HID);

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
// A file of the host's file system by a narrow path in the ANSI code page, for the path reads.
// It opens without waiting, whatever the file is (a FIFO's open does not block); GetFileType
// then tells a regular file (FILE_TYPE_DISK) from a device or a pipe.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);
DWORD GetFileType(HANDLE file);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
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

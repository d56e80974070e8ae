// The seam on Windows: each operation forwards one to one to SetupAPI, the HID class library
// or kernel32. The only file of the library that sees the system headers; the seam comes first
// because the system headers define its constant names as macros.
#include "hid/platform.h"

namespace {
// The seam's constants, captured before the system headers turn their names into macros.
constexpr platform::DWORD kSeamDigcfPresent = platform::DIGCF_PRESENT;
// Once the headers below are in, platform::DIGCF_DEVICEINTERFACE would expand to platform::
// followed by a bare number and no longer compile. A further seam constant with a system name
// needs its copy here, ahead of the includes, and its own assertion below.
constexpr platform::DWORD kSeamDigcfDeviceInterface = platform::DIGCF_DEVICEINTERFACE;
constexpr platform::DWORD kSeamGenericRead = platform::GENERIC_READ;
constexpr platform::DWORD kSeamGenericWrite = platform::GENERIC_WRITE;
constexpr platform::DWORD kSeamFileShareRead = platform::FILE_SHARE_READ;
constexpr platform::DWORD kSeamFileShareWrite = platform::FILE_SHARE_WRITE;
constexpr platform::DWORD kSeamOpenExisting = platform::OPEN_EXISTING;
constexpr platform::DWORD kSeamFileAttributeNormal = platform::FILE_ATTRIBUTE_NORMAL;
constexpr platform::DWORD kSeamFileFlagOverlapped = platform::FILE_FLAG_OVERLAPPED;
constexpr platform::DWORD kSeamWaitObject0 = platform::WAIT_OBJECT_0;
constexpr platform::DWORD kSeamWaitTimeout = platform::WAIT_TIMEOUT;
constexpr platform::DWORD kSeamWaitFailed = platform::WAIT_FAILED;
constexpr platform::DWORD kSeamErrorFileNotFound = platform::ERROR_FILE_NOT_FOUND;
constexpr platform::DWORD kSeamErrorAccessDenied = platform::ERROR_ACCESS_DENIED;
constexpr platform::DWORD kSeamErrorInvalidHandle = platform::ERROR_INVALID_HANDLE;
constexpr platform::DWORD kSeamErrorNotEnoughMemory = platform::ERROR_NOT_ENOUGH_MEMORY;
constexpr platform::DWORD kSeamErrorGenFailure = platform::ERROR_GEN_FAILURE;
constexpr platform::DWORD kSeamErrorInvalidParameter = platform::ERROR_INVALID_PARAMETER;
constexpr platform::DWORD kSeamErrorInsufficientBuffer = platform::ERROR_INSUFFICIENT_BUFFER;
constexpr platform::DWORD kSeamErrorNoMoreItems = platform::ERROR_NO_MORE_ITEMS;
constexpr platform::DWORD kSeamErrorIoPending = platform::ERROR_IO_PENDING;
constexpr platform::DWORD kSeamErrorOperationAborted = platform::ERROR_OPERATION_ABORTED;
constexpr platform::DWORD kSeamErrorIoIncomplete = platform::ERROR_IO_INCOMPLETE;
constexpr platform::DWORD kSeamErrorDeviceNotConnected = platform::ERROR_DEVICE_NOT_CONNECTED;
constexpr platform::DWORD kSeamErrorInvalidUserBuffer = platform::ERROR_INVALID_USER_BUFFER;
}  // namespace

#include <windows.h>
// SetupAPI's header needs the types of windows.h before it.
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>

namespace platform {
namespace {

// The wrappers hand the caller's own objects to the system by pointer cast, so equal sizes keep
// its reads and writes inside them. Size alone does not prove field order, so a change to a seam
// structure must also keep its fields in the system's order.
static_assert(sizeof(platform::GUID) == sizeof(::GUID));
static_assert(sizeof(platform::SP_DEVICE_INTERFACE_DATA) == sizeof(::SP_DEVICE_INTERFACE_DATA));
// The path is variable-length text that runs on past the declared structure, so the place where it
// starts has to agree, not only the size.
static_assert(offsetof(platform::SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) ==
              offsetof(::SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath));
// Callers put this value in cbSize, which SetupAPI compares with its own fixed structure size, not
// with the buffer's length. It depends on packing: 4 + 2 bytes give 6 in a 32-bit build and are
// padded to 8 in a 64-bit one.
static_assert(kDetailDataSize == sizeof(::SP_DEVICE_INTERFACE_DETAIL_DATA_W));
static_assert(sizeof(platform::HIDD_ATTRIBUTES) == sizeof(::HIDD_ATTRIBUTES));
// The system may write the outcome into this record after the starting call has returned, so it
// must be the same storage on both sides; a converted copy would miss the result.
static_assert(sizeof(platform::OVERLAPPED) == sizeof(::OVERLAPPED));
static_assert(offsetof(platform::OVERLAPPED, hEvent) == offsetof(::OVERLAPPED, hEvent));
static_assert(sizeof(WCHAR) == sizeof(::WCHAR));
// Handles cross the seam by value without a cast in the wrappers, so a handle must keep its full
// width.
static_assert(sizeof(HANDLE) == sizeof(::HANDLE) && sizeof(ULONG_PTR) == sizeof(::ULONG_PTR));
// Flags pass through unchanged, so each captured value must equal the system's. A difference stops
// the build here instead of asking the system for something else at run time.
static_assert(kSeamDigcfPresent == DIGCF_PRESENT);
static_assert(kSeamDigcfDeviceInterface == DIGCF_DEVICEINTERFACE);
static_assert(kSeamGenericRead == GENERIC_READ);
static_assert(kSeamGenericWrite == GENERIC_WRITE);
static_assert(kSeamFileShareRead == FILE_SHARE_READ);
static_assert(kSeamFileShareWrite == FILE_SHARE_WRITE);
static_assert(kSeamOpenExisting == OPEN_EXISTING);
static_assert(kSeamFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(kSeamFileFlagOverlapped == FILE_FLAG_OVERLAPPED);
// Wait results and the error codes below travel the other way: the wrappers return the system's
// number untranslated, and callers compare it with the seam's constants.
static_assert(kSeamWaitObject0 == WAIT_OBJECT_0);
static_assert(kSeamWaitTimeout == WAIT_TIMEOUT);
static_assert(kSeamWaitFailed == WAIT_FAILED);
static_assert(kSeamErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kSeamErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kSeamErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kSeamErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kSeamErrorGenFailure == ERROR_GEN_FAILURE);
static_assert(kSeamErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kSeamErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER);
static_assert(kSeamErrorNoMoreItems == ERROR_NO_MORE_ITEMS);
static_assert(kSeamErrorIoPending == ERROR_IO_PENDING);
static_assert(kSeamErrorOperationAborted == ERROR_OPERATION_ABORTED);
static_assert(kSeamErrorIoIncomplete == ERROR_IO_INCOMPLETE);
static_assert(kSeamErrorDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED);
static_assert(kSeamErrorInvalidUserBuffer == ERROR_INVALID_USER_BUFFER);

// The Win overloads are chosen by pointer type and only reinterpret the address: nothing is
// copied, null stays null, and what the system writes lands in the caller's object. Inside this
// namespace a plain GUID is the seam's and ::GUID the system's.
const ::GUID* Win(const GUID* guid) {
  return reinterpret_cast<const ::GUID*>(guid);
}
const wchar_t* Win(const WCHAR* text) {
  return reinterpret_cast<const wchar_t*>(text);
}
::OVERLAPPED* Win(OVERLAPPED* overlapped) {
  return reinterpret_cast<::OVERLAPPED*>(overlapped);
}
::SP_DEVICE_INTERFACE_DATA* Win(SP_DEVICE_INTERFACE_DATA* data) {
  return reinterpret_cast<::SP_DEVICE_INTERFACE_DATA*>(data);
}
::DWORD* Win(DWORD* value) {
  // A DWORD passed by value converts implicitly, but a pointer to one does not if the two sides
  // use different integer types, hence the cast.
  return reinterpret_cast<::DWORD*>(value);
}

}  // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, void* hwndParent,
                              DWORD flags) {
  // The leading :: is essential here and in the other wrappers: without it the name would find the
  // wrapper itself, which would call itself without end.
  return ::SetupDiGetClassDevsW(Win(classGuid), Win(enumerator), static_cast<HWND>(hwndParent),
                                flags);
}

// The caller sets cbSize in interfaceData first, then counts memberIndex up from 0 until the call
// fails with ERROR_NO_MORE_ITEMS.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, void* deviceInfoData, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
  return ::SetupDiEnumDeviceInterfaces(list, static_cast<PSP_DEVINFO_DATA>(deviceInfoData),
                                       Win(classGuid), memberIndex, Win(interfaceData));
}

// Usually called twice: with a null detail and size 0 it fails with ERROR_INSUFFICIENT_BUFFER but
// reports the size needed, then it fills a buffer that large. A 50-character path needs 4 + 51 * 2
// = 106 bytes, terminator included.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData) {
  return ::SetupDiGetDeviceInterfaceDetailW(
      list, Win(interfaceData), reinterpret_cast<::PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(detail),
      detailSize, Win(requiredSize), static_cast<PSP_DEVINFO_DATA>(deviceInfoData));
}

// Device lists are released here, not through CloseHandle.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list) {
  return ::SetupDiDestroyDeviceInfoList(list);
}

void HidD_GetHidGuid(GUID* hidGuid) {
  ::HidD_GetHidGuid(reinterpret_cast<::GUID*>(hidGuid));
}

// The caller must set the Size field before the call.
BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) {
  return ::HidD_GetAttributes(device, reinterpret_cast<::PHIDD_ATTRIBUTES>(attributes));
}
BOOLEAN HidD_SetOutputReport(HANDLE device, void* report, ULONG length) {
  return ::HidD_SetOutputReport(device, report, length);
}
// This asks the device for a report directly, whereas ReadFile takes one from the queue of reports
// that have already arrived.
BOOLEAN HidD_GetInputReport(HANDLE device, void* report, ULONG length) {
  return ::HidD_GetInputReport(device, report, length);
}
BOOLEAN HidD_GetFeature(HANDLE device, void* report, ULONG length) {
  return ::HidD_GetFeature(device, report, length);
}
BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length) {
  return ::HidD_SetFeature(device, report, length);
}
BOOLEAN HidD_FlushQueue(HANDLE device) {
  return ::HidD_FlushQueue(device);
}
// For this and the next two string calls, length counts bytes, not characters: 20 characters and
// the terminator take 42.
BOOLEAN HidD_GetManufacturerString(HANDLE device, void* buffer, ULONG length) {
  return ::HidD_GetManufacturerString(device, buffer, length);
}
BOOLEAN HidD_GetProductString(HANDLE device, void* buffer, ULONG length) {
  return ::HidD_GetProductString(device, buffer, length);
}
BOOLEAN HidD_GetSerialNumberString(HANDLE device, void* buffer, ULONG length) {
  return ::HidD_GetSerialNumberString(device, buffer, length);
}

// Failure is INVALID_HANDLE_VALUE, not null, unlike CreateEventW. FILE_FLAG_OVERLAPPED given here
// decides that later reads and writes on the handle need an OVERLAPPED record.
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) {
  return ::CreateFileW(Win(path), access, shareMode,
                       static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes), creation,
                       flagsAndAttributes, templateFile);
}
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) {
  return ::CreateFileA(path, access, shareMode,
                       static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes), creation,
                       flagsAndAttributes, templateFile);
}
DWORD GetFileType(HANDLE file) {
  return ::GetFileType(file);
}
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  return ::GetFileSizeEx(file, reinterpret_cast<::LARGE_INTEGER*>(size));
}
// On an overlapped handle, a zero return with ERROR_IO_PENDING means the transfer has started. The
// buffer and the record must then stay alive until it has finished or its cancellation has
// completed.
BOOL ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped) {
  return ::ReadFile(file, buffer, length, Win(transferred), Win(overlapped));
}
BOOL WriteFile(HANDLE file, const void* buffer, DWORD length, DWORD* transferred,
               OVERLAPPED* overlapped) {
  return ::WriteFile(file, buffer, length, Win(transferred), Win(overlapped));
}
// With wait zero, an unfinished transfer gives ERROR_IO_INCOMPLETE; otherwise the call blocks
// until the transfer ends.
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  return ::GetOverlappedResult(file, Win(overlapped), Win(transferred), wait);
}
// Windows cancels only transfers started by the calling thread, and they may still be finishing
// when this returns, so their outcome must be collected before the buffers go. The Linux side
// instead ends every waiting transfer of the handle at once, whichever thread began it.
BOOL CancelIo(HANDLE file) {
  return ::CancelIo(file);
}
BOOL CloseHandle(HANDLE object) {
  return ::CloseHandle(object);
}
HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name) {
  return ::CreateEventW(static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes), manualReset,
                        initialState, Win(name));
}
// A successful wait on an auto-reset event also clears it, so one signal releases one wait.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return ::WaitForSingleObject(object, milliseconds);
}
BOOL ResetEvent(HANDLE event) {
  return ::ResetEvent(event);
}
// The code is kept per thread and later calls may overwrite it. The wrappers that report failure
// return straight from the system call, so it is still intact when the caller asks.
DWORD GetLastError() {
  return ::GetLastError();
}
void Sleep(DWORD milliseconds) {
  ::Sleep(milliseconds);
}
// Counts are ticks, meaningful only as a difference divided by the frequency below: 25,000 ticks
// at 10,000,000 per second are 2.5 ms. The Linux side counts nanoseconds, so callers must not
// assume a fixed unit.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  return ::QueryPerformanceCounter(reinterpret_cast<::LARGE_INTEGER*>(count));
}
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  return ::QueryPerformanceFrequency(reinterpret_cast<::LARGE_INTEGER*>(frequency));
}

}  // namespace platform

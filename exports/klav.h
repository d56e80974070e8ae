/* klav: the public interface of klav.dll (and of klav_sim.dll / libklav_sim.so, the same
 * exports over a simulated panel).
 *
 * Every export uses the C calling convention under its undecorated name. Numbers such as
 * vendor and product IDs are 16-bit values carried in 32-bit arguments whose upper half is
 * ignored. The generic HID and panel command exports answer 1 for success and 0 for failure
 * (or a handle, a count or the platform's truth value); the KLAV_* exports answer an ErrorCode.
 * The library keeps one panel open at a time in process-wide state: run one panel operation at
 * a time. Valid C, except the four exports that take a std::string, which need a C++ host built
 * with the library's toolchain (mingw-w64 g++) and are declared only for C++.
 */
#ifndef KLAV_H
#define KLAV_H

/* The library's version; the DLLs' version resources and klavctl --version show the same. */
#define KLAV_VERSION_MAJOR 1
#define KLAV_VERSION_MINOR 0
#define KLAV_VERSION_PATCH 0
#define KLAV_VERSION_STRING "1.0.0"

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define KLAV_CALL __cdecl
typedef wchar_t klav_wchar;
#else
#define KLAV_CALL
#ifdef __cplusplus
typedef char16_t klav_wchar;
#else
typedef uint16_t klav_wchar;
#endif
#endif

#ifdef __cplusplus
#include <string>
#define KLAV_STATIC_ASSERT(condition, message) static_assert(condition, message)
extern "C" {
#else
#define KLAV_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* ---- Result codes of the KLAV_* exports ---- */

typedef enum ErrorCode {
  Failure = 0,          /* a command, the close or the upload failed */
  Success = 1,          /* carried out */
  DeviceNotFound = 2,   /* no panel open, or the handle leads to another device */
  NotSupported = 3,     /* the panel's firmware has no dynamic mode */
  InvalidParameter = 4, /* bad index, null pointer, null data, size 0 or bad direction */
  WrongMode = 5         /* the panel's sync mode or display mode does not allow it */
} ErrorCode;

/* ---- Records the KLAV_* exports fill (little-endian, no padding, owned by the host) ---- */

typedef struct ScreenInfo {
  int32_t width;         /* 240 */
  int32_t height;        /* 320 */
  int32_t direction;     /* the panel's current direction in degrees */
  int32_t directions[4]; /* 0, 90, 180, 270 */
} ScreenInfo;

typedef struct ImageLimit {
  int32_t width;  /* 240, or 320 when the panel is turned sideways */
  int32_t height; /* 320, or 240 */
  int32_t limitA; /* 3145728 */
  int32_t limitB; /* 32 */
} ImageLimit;

typedef struct VideoLimit {
  int32_t width;
  int32_t height;
  int32_t limitA; /* 1048576 */
} VideoLimit;

typedef struct PanelDeviceInfo {
  uint16_t vendorId;
  uint16_t productId;
  uint32_t infoWord;
  char productName[32]; /* NUL-padded ASCII, all zero when the model has no product name */
  char vendorName[32];  /* "VYR", NUL-padded */
} PanelDeviceInfo;

KLAV_STATIC_ASSERT(sizeof(ErrorCode) == 4, "ErrorCode is 32-bit");
KLAV_STATIC_ASSERT(sizeof(ScreenInfo) == 28, "ScreenInfo is 28 bytes");
KLAV_STATIC_ASSERT(sizeof(ImageLimit) == 16, "ImageLimit is 16 bytes");
KLAV_STATIC_ASSERT(sizeof(VideoLimit) == 12, "VideoLimit is 12 bytes");
KLAV_STATIC_ASSERT(sizeof(PanelDeviceInfo) == 72, "PanelDeviceInfo is 72 bytes");
KLAV_STATIC_ASSERT(offsetof(PanelDeviceInfo, productName) == 8, "names start at offset 8");
KLAV_STATIC_ASSERT(offsetof(PanelDeviceInfo, vendorName) == 40, "vendor name at offset 40");

/* ---- Generic HID: opening by numbers ----
 * Each walks the present HID interfaces and answers a handle to the occurrence-th one (0 and 1
 * both mean the first) whose device path and attributes carry the vendor ID, product ID,
 * interface and collection number, or null. The caller closes it with CloseDevice. */

/* Opens for writing only, shared read/write. */
void* KLAV_CALL openMyDevice(uint32_t vendorId, uint32_t productId, uint32_t interfaceNumber,
                             uint32_t collection, uint32_t occurrence);
/* Opens for reading and writing with overlapped I/O. */
void* KLAV_CALL openMyDevice_Overlapped(uint32_t vendorId, uint32_t productId,
                                        uint32_t interfaceNumber, uint32_t collection,
                                        uint32_t occurrence);
/* Opens for reading and writing, without overlapped I/O. */
void* KLAV_CALL openMyDevice_Read(uint32_t vendorId, uint32_t productId, uint32_t interfaceNumber,
                                  uint32_t collection, uint32_t occurrence);
/* Opens with the caller's access, share mode, creation disposition and flags. */
void* KLAV_CALL openMyDevice_Overlapped_Test(uint32_t vendorId, uint32_t productId,
                                             uint32_t interfaceNumber, uint32_t collection,
                                             uint32_t occurrence, uint32_t access,
                                             uint32_t shareMode, uint32_t creation,
                                             uint32_t flagsAndAttributes);

/* ---- Generic HID: handle operations (an all-ones handle answers 0 with no platform call) --- */

/* Cancels the handle's transfers, empties its input queue and closes it; 1 when all three
 * succeeded (the handle is closed even when an earlier step failed). */
int KLAV_CALL CloseDevice(void* device);
/* The device's vendor ID, product ID and version; the outputs mean something only on 1. */
int KLAV_CALL GetAttributes(void* device, uint16_t* vendorId, uint16_t* productId,
                            uint16_t* versionNumber);
/* Thin wrappers over the HID class library: its truth value, unchanged. */
int KLAV_CALL GetFeature(void* device, void* report, uint32_t length);
int KLAV_CALL SetFeature(void* device, void* report, uint32_t length);
int KLAV_CALL GetInputReport(void* device, void* report, uint32_t length);
int KLAV_CALL SetOutputReport(void* device, void* report, uint32_t length);
int KLAV_CALL GetManufacturerString(void* device, void* buffer, uint32_t length);
int KLAV_CALL GetProductString(void* device, void* buffer, uint32_t length);
int KLAV_CALL GetSerialNumberString(void* device, void* buffer, uint32_t length);
/* Blocking read and write; the platform's result unchanged. */
int KLAV_CALL ReadDeviceInput(void* device, void* buffer, uint32_t length);
int KLAV_CALL WriteDeviceOutput(void* device, const void* buffer, uint32_t length);
/* Overlapped read and write on a handle from openMyDevice_Overlapped: 1 when the transfer
 * completed within 100 ms; otherwise it is cancelled (and finished) before 0 is answered.
 * At most one overlapped read and one overlapped write at a time in the process. */
int KLAV_CALL ReadDeviceInput_Overlapped(void* device, void* buffer, uint32_t length);
int KLAV_CALL WriteDeviceOutput_Overlapped(void* device, const void* buffer, uint32_t length);
/* Always 123. */
int KLAV_CALL return123(void);

/* ---- Generic HID: presence queries (device paths only, member indexes 0 to 100) ---- */

/* 1 when an interface's path carries the numbers (interface or collection 0: not tested). */
int KLAV_CALL IsDeviceConnect(uint32_t vendorId, uint32_t productId, uint32_t interfaceNumber,
                              uint32_t collection);
/* How many interfaces pass the opening walk's path test. */
int KLAV_CALL IsDeviceConnect_Number(uint32_t vendorId, uint32_t productId,
                                     uint32_t interfaceNumber, uint32_t collection);
/* Entry i of the caller's array (room for 101) receives the path of interface i; the paths
 * belong to the library and stay valid until the process ends. Always 1. */
int KLAV_CALL GetConnectedHidDevices(const klav_wchar** paths);
/* 1 when one of three VR headsets is attached. */
int KLAV_CALL IsVRFound(void);

/* ---- Panel commands (the one panel opened by InitDevice_K915) ---- */

/* Opens the first known panel (an earlier one still open is closed first), reads its device
 * information and identifies its model; 1 when a panel was opened. */
int KLAV_CALL InitDevice_K915(void);
/* Command 0x14: information word, word 1, direction, word 3, sync mode; 1 on a valid reply. */
int KLAV_CALL GetDeviceInfo(uint32_t* infoWord, uint32_t* word1, uint32_t* direction,
                            uint32_t* word3, uint32_t* syncMode);
/* 1 when the open handle still leads to the identified panel. */
int KLAV_CALL CheckHandle(void);
/* Cancels, flushes and closes the panel handle; 1 when all three succeeded. */
int KLAV_CALL CloseDevice_K915(void);
/* Command 0x52 about display mode `mode`; 1 when a valid reply came (outputs 0 otherwise). */
int KLAV_CALL GetDisplayMode(uint8_t mode, uint8_t* first, uint8_t* second, uint8_t* third,
                             uint8_t* area16);
/* Command 0x1A: direction 0, 90, 180 or 270 degrees; anything else sends nothing. */
int KLAV_CALL SetLcmDir(int angle);
/* Command 0x3A with up to 46 message bytes. */
int KLAV_CALL SendHostMsg(const uint8_t* message, uint32_t count);
/* Command 0x3A with the sync-mode text for a mode of 0 to 99. */
int KLAV_CALL SetSyncMode(int mode);
/* Command 0x50: host-driven dynamic mode. */
int KLAV_CALL SwitchMode_Dynamic(void);
/* Command 0x50: built-in picture mode at position 0 to 7; anything else sends nothing. */
int KLAV_CALL SwitchMode_Image(int position);

/* ---- File transfer (file header 0x20, start 0x22, 1024-byte data reports, end 0x26) ---- */

/* Uploads under "M7-S0-O-R1.png" (pictures) or "M7-S0-V-R1.mp4" (videos) for rotation 90 and
 * 270, the R0 names otherwise, then pauses 50 ms (80 ms for a video from a buffer). */
int KLAV_CALL UploadImage_Dynamic(const uint8_t* data, uint32_t size, int rotation);
int KLAV_CALL UploadVideo_Dynamic(const uint8_t* data, uint32_t size, int rotation);

/* ---- Object API: the panel by device index ---- */

/* Empties the registry, identifies the panel and registers it at index 0; *count is 1 or 0. */
ErrorCode KLAV_CALL KLAV_InitDevice(uint32_t* count);
/* Closes every registered device (image mode, sync mode 0, close) and empties the registry. */
ErrorCode KLAV_CALL KLAV_CloseDevice(void);
/* The identity stored at identification; sends nothing. Failure when the information word is
 * 0. */
ErrorCode KLAV_CALL KLAV_GetDeviceInfo(PanelDeviceInfo* info, uint32_t index);
/* Screen size and the current direction, read afresh from the panel. */
ErrorCode KLAV_CALL KLAV_GetScreenInfo(ScreenInfo* info, uint32_t index);
/* Upload limits; width and height follow the direction the panel reports. */
ErrorCode KLAV_CALL KLAV_GetImageLimit(ImageLimit* limit, uint32_t index);
ErrorCode KLAV_CALL KLAV_GetVideoLimit(VideoLimit* limit, uint32_t index);
/* Sync mode 2 (0x3A) and dynamic mode (0x50); WrongMode while the panel is in sync mode 1. */
ErrorCode KLAV_CALL KLAV_SwitchMode_Dynamic(uint32_t index);
/* Uploads a picture or video for the current direction; needs sync mode 2 and dynamic mode. */
ErrorCode KLAV_CALL KLAV_UploadImage_Dynamic(const uint8_t* data, uint32_t size, uint32_t index);
ErrorCode KLAV_CALL KLAV_UploadVideo_Dynamic(const uint8_t* data, uint32_t size, uint32_t index);
/* The panel's sync mode, read afresh. */
ErrorCode KLAV_CALL KLAV_GetSyncMode(int32_t* mode, uint32_t index);
/* Command 0x1A with 0, 90, 180 or 270 degrees; needs sync mode 2. */
ErrorCode KLAV_CALL KLAV_SetDirection(int32_t angle, uint32_t index);

#ifdef __cplusplus
} /* extern "C" */

/* The four exports that take the C++ standard string by value: paths are narrow text in the
 * host's ANSI code page. */
extern "C" {
/* Reads the whole file into a new buffer that the caller owns; null when it cannot be read
 * whole or is 4 GiB or more (*size is then left as it was). */
uint8_t* KLAV_CALL GetFileBuffer(std::string path, uint32_t* size);
/* Reads the file and uploads it under `name` (at most 32 bytes). */
int KLAV_CALL UpdateFile(std::string path, std::string name);
/* Reads the file and uploads it under the picture or video name for the rotation; 50 ms pause. */
int KLAV_CALL UploadImage_Dynamic_byString(std::string path, int rotation);
int KLAV_CALL UploadVideo_Dynamic_byString(std::string path, int rotation);
}
#endif

#endif /* KLAV_H */

/* klav: the public interface of klav.dll and of libklav.so (the same exports on Linux, over
 * the kernel's hidraw nodes), and of klav_sim.dll / libklav_sim.so (the same exports over a
 * simulated panel).
 *
 * The panel: a 240x320 LCD of USB HID class, built into several models of one product family.
 * The library finds and identifies it, switches it between its built-in picture mode and
 * host-driven dynamic mode, sets its direction and sync mode, and stores pictures and videos
 * in it. Beside that it offers generic helpers for any HID device.
 *
 * Two ways to drive the panel:
 *   - the object API, KLAV_InitDevice ... KLAV_CloseDevice: every call answers an ErrorCode and
 *     checks the panel's model, mode and state before it acts. Start here.
 *   - the plain panel commands (InitDevice_K915, SwitchMode_Dynamic, UploadImage_Dynamic, ...,
 *     CloseDevice_K915): thin frames on the wire that answer 1 or 0 and check nothing.
 *
 * Conventions, for every export:
 *   - C calling convention, undecorated names (GetProcAddress(module, "KLAV_InitDevice")).
 *   - Vendor and product IDs, interface and collection numbers are 16-bit values carried in
 *     32-bit arguments; the upper half is ignored.
 *   - 1 / Success means the work reached the panel or the device: every command frame, data
 *     report and close it depended on was accepted by the platform. It does not mean the panel
 *     acted on it: the panel answers only two of its commands (device information, display mode).
 *   - A null pointer that a call would have to read or write answers the call's ordinary failure
 *     (0, null or InvalidParameter) before anything reaches the platform. A null pointer with a
 *     zero count is allowed.
 *   - The all-ones handle (INVALID_HANDLE_VALUE) is refused with 0 before any platform call.
 *   - Buffers the host passes in stay the host's and are read or written only during the call.
 *   - No export throws, logs, or keeps a lock. No export creates a thread.
 *
 * Threads: the one open panel, its registry and the two 64-byte report buffers are process-wide
 * state without a lock. Run one panel operation (panel commands, uploads, KLAV_*) at a time. The
 * generic HID exports keep no state and may run on any thread, but at most one overlapped read
 * and one overlapped write may run at a time in the process. Closing a handle (CloseDevice,
 * CloseDevice_K915, KLAV_CloseDevice) while another thread still uses it is the host's error, as
 * it is on Windows: that thread's call may fail or act on whatever the handle names next.
 *
 * Timing: a panel command that the platform refuses is retried up to 10 times, 1 ms apart, so a
 * panel that stopped answering costs about 10 ms per frame. A transfer pauses 1 ms after its
 * header and after its end; the uploads pause 50 ms after a transfer (80 ms for a video from a
 * buffer) whatever its result. The data itself moves at the pace of USB full speed: a
 * 230 KiB picture takes nearly 4 s.
 *
 * Valid C11 and C++, 32- and 64-bit. The four exports that take a std::string need a C++ host
 * built with the library's toolchain (mingw-w64 g++ with posix threads for the DLLs, the native
 * g++ for libklav.so and libklav_sim.so) and are declared only where that holds (see
 * KLAV_HAS_STRING_EXPORTS); every other export serves any language that can call a C function.
 *
 * Among other headers: every result code and record also has a prefixed name (KLAV_SUCCESS,
 * KLAV_ErrorCode, KLAV_ScreenInfo, ...). The bare names stay, but a toolkit may define one of them
 * as a macro (X11's <X11/Xlib.h> defines Success as 0). This header sets such macros aside while
 * it declares its own names and restores them at its end, so it compiles before or after such a
 * header; after one, use the prefixed names, since the bare one then means the macro.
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
#else
#define KLAV_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* A host's macros of the same names as this header's own are set aside until its end. */
#pragma push_macro("ErrorCode")
#undef ErrorCode
#pragma push_macro("Failure")
#undef Failure
#pragma push_macro("Success")
#undef Success
#pragma push_macro("DeviceNotFound")
#undef DeviceNotFound
#pragma push_macro("NotSupported")
#undef NotSupported
#pragma push_macro("InvalidParameter")
#undef InvalidParameter
#pragma push_macro("WrongMode")
#undef WrongMode
#pragma push_macro("ScreenInfo")
#undef ScreenInfo
#pragma push_macro("ImageLimit")
#undef ImageLimit
#pragma push_macro("VideoLimit")
#undef VideoLimit
#pragma push_macro("PanelDeviceInfo")
#undef PanelDeviceInfo

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Result codes of the KLAV_* exports ==== */

typedef enum ErrorCode {
  /* A command, the close, or the upload did not reach the panel; or the panel did not answer a
   * reading the operation needed (device information, display mode). Nothing after the failed
   * step was sent. */
  Failure = 0,
  /* Carried out: every command, data report and close it needed was accepted. */
  Success = 1,
  /* No panel is open, the open handle now leads to another device (the panel was unplugged or
   * swapped), or no panel was found. */
  DeviceNotFound = 2,
  /* The identified panel's firmware has no dynamic mode (see PanelDeviceInfo.infoWord). */
  NotSupported = 3,
  /* A device index outside the registry, a null pointer, null data or size 0, or a direction
   * other than 0, 90, 180 and 270. Checked before anything is sent. */
  InvalidParameter = 4,
  /* The panel's sync mode or display mode does not allow the operation: uploads and
   * KLAV_SetDirection need sync mode 2 (set by KLAV_SwitchMode_Dynamic); uploads also need the
   * panel to report dynamic display mode. */
  WrongMode = 5,

  /* The same codes by their prefixed names. */
  KLAV_FAILURE = Failure,
  KLAV_SUCCESS = Success,
  KLAV_DEVICE_NOT_FOUND = DeviceNotFound,
  KLAV_NOT_SUPPORTED = NotSupported,
  KLAV_INVALID_PARAMETER = InvalidParameter,
  KLAV_WRONG_MODE = WrongMode
} ErrorCode;
typedef ErrorCode KLAV_ErrorCode;

/* The enumerator's name ("DeviceNotFound"), or "unknown" for a value outside the enum. A helper
 * of this header, not an export. */
static inline const char* KLAV_ErrorCodeName(int code) {
  switch (code) {
    case Failure:
      return "Failure";
    case Success:
      return "Success";
    case DeviceNotFound:
      return "DeviceNotFound";
    case NotSupported:
      return "NotSupported";
    case InvalidParameter:
      return "InvalidParameter";
    case WrongMode:
      return "WrongMode";
    default:
      return "unknown";
  }
}

/* ==== Records the KLAV_* exports fill ====
 * Little-endian 32-bit fields, no padding, the same on 32- and 64-bit hosts; owned by the host
 * and written only when the export answers Success. */

typedef struct ScreenInfo {
  int32_t width;         /* 240: the glass, whatever the direction */
  int32_t height;        /* 320 */
  int32_t direction;     /* the panel's current direction in degrees, as it reports it */
  int32_t directions[4]; /* the directions it supports: 0, 90, 180, 270 */
} ScreenInfo;

/* The picture the panel shows for its current direction. */
typedef struct ImageLimit {
  int32_t width;  /* 240 at direction 0 or 180, 320 at 90 or 270 */
  int32_t height; /* 320, or 240 when the panel is turned sideways */
  int32_t limitA; /* the largest picture file in bytes: 3145728 (3 MiB) */
  int32_t limitB; /* the longest device file name in bytes: 32 */
} ImageLimit;

/* The video the panel plays for its current direction. */
typedef struct VideoLimit {
  int32_t width;  /* as ImageLimit.width */
  int32_t height; /* as ImageLimit.height */
  int32_t limitA; /* the largest video file in bytes: 1048576 (1 MiB) */
} VideoLimit;

/* What identification learned of the panel (KLAV_GetDeviceInfo). */
typedef struct PanelDeviceInfo {
  uint16_t vendorId;    /* USB vendor ID of the panel's HID interface */
  uint16_t productId;   /* USB product ID */
  uint32_t infoWord;    /* firmware information; a lowest byte of 24 or more: dynamic mode */
  char productName[32]; /* NUL-padded ASCII; all zero when the model has no product name */
  char vendorName[32];  /* "VYR", NUL-padded */
} PanelDeviceInfo;

/* The records by their prefixed names. */
typedef ScreenInfo KLAV_ScreenInfo;
typedef ImageLimit KLAV_ImageLimit;
typedef VideoLimit KLAV_VideoLimit;
typedef PanelDeviceInfo KLAV_PanelDeviceInfo;

KLAV_STATIC_ASSERT(sizeof(ErrorCode) == 4, "ErrorCode is 32-bit");
KLAV_STATIC_ASSERT(sizeof(ScreenInfo) == 28, "ScreenInfo is 28 bytes");
KLAV_STATIC_ASSERT(sizeof(ImageLimit) == 16, "ImageLimit is 16 bytes");
KLAV_STATIC_ASSERT(sizeof(VideoLimit) == 12, "VideoLimit is 12 bytes");
KLAV_STATIC_ASSERT(sizeof(PanelDeviceInfo) == 72, "PanelDeviceInfo is 72 bytes");
KLAV_STATIC_ASSERT(offsetof(PanelDeviceInfo, productName) == 8, "names start at offset 8");
KLAV_STATIC_ASSERT(offsetof(PanelDeviceInfo, vendorName) == 40, "vendor name at offset 40");

/* ==== Object API: the panel by device index ====
 * Open with KLAV_InitDevice, address the panel as index 0, end with KLAV_CloseDevice. Each
 * indexed export checks the index first (InvalidParameter when nothing is registered at it),
 * then its own arguments, then the panel: the model (NotSupported), that the handle still leads
 * to the identified panel (DeviceNotFound), a fresh reading of the panel's state (Failure when
 * the panel does not answer), and the mode (WrongMode). The first check that fails decides the
 * answer, and nothing after it is sent. Every call reads the panel afresh; nothing is cached. */

/* Identifies the panel and registers it at index 0.
 * count: receives 1 when a panel was found, else 0 (required).
 * Empties the registry first (without closing what was registered), then searches the known
 * vendor and product IDs, opens the first panel found (a panel this process still held open is
 * closed first), reads its device information and identifies its model (about 10 ms more
 * when the panel does not answer).
 * Answers Success (count 1), DeviceNotFound (count 0), InvalidParameter (count null). */
ErrorCode KLAV_CALL KLAV_InitDevice(uint32_t* count);

/* Gives the panel back to its built-in pictures and closes it.
 * Sends the picture-mode switch (built-in position 6), then sync mode 0 unless the panel reports
 * sync mode 1, then cancels, flushes and closes the handle. The handle is released on every
 * road, even when the panel no longer answers or was unplugged, and the registry is emptied.
 * Answers Success when every command and the close succeeded; DeviceNotFound when nothing was
 * registered, or the handle no longer leads to the panel (then no command is sent, but the
 * handle is still closed); Failure when a command or the close failed. After a Failure the
 * panel may still be in dynamic mode: call KLAV_InitDevice and KLAV_CloseDevice again to retry.
 * Afterwards every indexed export answers InvalidParameter until KLAV_InitDevice. A host that
 * wants its picture to stay on the glass when it exits closes only the handle
 * (CloseDevice_K915) instead. */
ErrorCode KLAV_CALL KLAV_CloseDevice(void);

/* Copies what identification stored (72 bytes); sends nothing to the panel.
 * Answers InvalidParameter (index, then null info), Failure when the panel's device information
 * could not be read at identification (infoWord 0; the record is not written), Success. */
ErrorCode KLAV_CALL KLAV_GetDeviceInfo(PanelDeviceInfo* info, uint32_t index);

/* The glass size (always 240x320) and the direction the panel reports now.
 * Answers InvalidParameter (index, then null info), DeviceNotFound, Failure (no answer), Success.
 */
ErrorCode KLAV_CALL KLAV_GetScreenInfo(ScreenInfo* info, uint32_t index);

/* The picture size for the panel's current direction and the file limits (see ImageLimit):
 * prepare a picture of width x height, at most limitA bytes. The width and height of the last
 * direction of 0, 90, 180 or 270 read are kept for a panel that reports another value.
 * Answers InvalidParameter (index, then null limit), DeviceNotFound, Failure (no answer),
 * Success. */
ErrorCode KLAV_CALL KLAV_GetImageLimit(ImageLimit* limit, uint32_t index);
/* The same for videos (see VideoLimit). */
ErrorCode KLAV_CALL KLAV_GetVideoLimit(VideoLimit* limit, uint32_t index);

/* Puts the panel into host-driven dynamic mode: sync mode 2, then the dynamic-mode switch; it
 * then shows the stored picture or video for its direction. Both commands are sent even when
 * the first fails.
 * Answers InvalidParameter (index), NotSupported, DeviceNotFound, Failure (no answer, or a
 * command failed), WrongMode (the panel is locked in sync mode 1), Success. */
ErrorCode KLAV_CALL KLAV_SwitchMode_Dynamic(uint32_t index);

/* Stores a picture (the bytes of a PNG file) as the one the panel shows for its current
 * direction: "M7-S0-O-R0.png" at 0 or 180 degrees, "M7-S0-O-R1.png" at 90 or 270. The bytes
 * are sent as they are: fit them to KLAV_GetImageLimit first. Blocks for the transfer plus
 * 50 ms.
 * Answers InvalidParameter (index, then null data or size 0), NotSupported, DeviceNotFound,
 * Failure (no answer to a reading, or the transfer did not go through whole), WrongMode (not in
 * sync mode 2, or not in dynamic display mode: call KLAV_SwitchMode_Dynamic), Success. */
ErrorCode KLAV_CALL KLAV_UploadImage_Dynamic(const uint8_t* data, uint32_t size, uint32_t index);
/* The same for a video (an MP4 file) under "M7-S0-V-R0.mp4" / "M7-S0-V-R1.mp4"; 80 ms pause. */
ErrorCode KLAV_CALL KLAV_UploadVideo_Dynamic(const uint8_t* data, uint32_t size, uint32_t index);

/* The panel's sync mode, read now (0: built-in pictures, 2: dynamic mode; 1: locked by the
 * panel). mode: written only on Success.
 * Answers InvalidParameter (index, or null mode), NotSupported, DeviceNotFound, Failure (no
 * answer), Success. */
ErrorCode KLAV_CALL KLAV_GetSyncMode(int32_t* mode, uint32_t index);

/* Turns the screen to 0, 90, 180 or 270 degrees. The panel then shows the picture stored for
 * the new direction's name; upload one for each direction you use.
 * Answers InvalidParameter (index, then angle), NotSupported, DeviceNotFound, Failure (no
 * answer, or the command failed), WrongMode (not in sync mode 2), Success. */
ErrorCode KLAV_CALL KLAV_SetDirection(int32_t angle, uint32_t index);

/* ==== Panel commands: the one panel opened by InitDevice_K915 ====
 * The plain road: each export sends its frame to the panel and answers 1 when the platform
 * accepted it, else 0. They check neither the model nor the mode (the object API does). With no
 * panel open every one answers 0 at once. */

/* Searches vendor IDs 7E1A, 5C3F and product IDs 2B41, 3C52, 4D63, 5E74 in this order, opens
 * the first panel found for reading and writing (a panel this process still held open is
 * closed first), reads its device information and identifies its model. 1 when a panel was
 * opened, even if it did not answer; 0 when none was found. */
int KLAV_CALL InitDevice_K915(void);

/* Command 0x14: the panel's five device-information words, each output required:
 * the information word, word 1, the direction in degrees, word 3, the sync mode.
 * 1 when the command was sent and a valid reply fetched. A valid reply fills the five outputs
 * even when sending the command failed, and the answer is then 0; without a valid reply all five
 * are 0 and the answer 0. 0 at once, nothing written or sent, when one of them is null. */
int KLAV_CALL GetDeviceInfo(uint32_t* infoWord, uint32_t* word1, uint32_t* direction,
                            uint32_t* word3, uint32_t* syncMode);

/* 1 when the open handle still leads to the identified panel (same vendor and product ID);
 * 0 when no panel is open, it was unplugged, or another device took its place. */
int KLAV_CALL CheckHandle(void);

/* Cancels, flushes and closes the panel's handle. Sends nothing: the panel stays in the mode it
 * is in. 1 when all three succeeded; 0 when no panel was open or a step failed. Once CloseHandle
 * itself succeeded the handle is dropped and never used again, even when a step before it
 * failed. A handle whose CloseHandle failed stays the open panel: the panel commands still use
 * it, a later CloseDevice_K915 runs all three steps on it again, and InitDevice_K915 runs them
 * once more, then drops the handle whatever they answered and searches anew. */
int KLAV_CALL CloseDevice_K915(void);

/* Command 0x52: asks the panel about display mode `mode` (7: dynamic). first, second, third:
 * set to 0, then to the reply's bytes; area16: 16 bytes, written only from a valid reply.
 * All four outputs required. 1 on a valid reply, else 0. In dynamic mode, *first is 1 for
 * mode 7. */
int KLAV_CALL GetDisplayMode(uint8_t mode, uint8_t* first, uint8_t* second, uint8_t* third,
                             uint8_t* area16);

/* Command 0x1A: turns the screen to 0, 90, 180 or 270 degrees; another angle sends nothing
 * and answers 0. */
int KLAV_CALL SetLcmDir(int angle);

/* Command 0x3A: passes up to 46 bytes of host message (the panel defines their meaning);
 * more sends nothing and answers 0. message may be null only when count is 0. */
int KLAV_CALL SendHostMsg(const uint8_t* message, uint32_t count);

/* Command 0x3A: sets the sync mode, 0 to 99 (0: built-in pictures, 2: dynamic); another value
 * sends nothing and answers 0. */
int KLAV_CALL SetSyncMode(int mode);

/* Command 0x50: host-driven dynamic mode. Set sync mode 2 first. */
int KLAV_CALL SwitchMode_Dynamic(void);

/* Command 0x50: the built-in pictures, starting at position 0 to 7; another position sends
 * nothing and answers 0. */
int KLAV_CALL SwitchMode_Image(int position);

/* ==== File transfer ====
 * A transfer: file header (0x20: size and device file name), start (0x22), the bytes in
 * 1024-byte data reports, end (0x26). 1 only when every one of them was accepted. The content
 * is never examined. */

/* Stores `size` bytes of a picture under the name for `rotation` in degrees (the screen
 * direction, NOT a device index as in KLAV_UploadImage_Dynamic): "M7-S0-O-R1.png" for 90 and
 * 270, "M7-S0-O-R0.png" for any other value. Pauses 50 ms after the transfer, whatever its
 * result. data may be null only when size is 0 (an empty file is stored); null data with a size
 * answers 0 at once, with nothing sent and no pause. */
int KLAV_CALL UploadImage_Dynamic(const uint8_t* data, uint32_t size, int rotation);
/* The same for a video, under "M7-S0-V-R1.mp4" / "M7-S0-V-R0.mp4"; pauses 80 ms. */
int KLAV_CALL UploadVideo_Dynamic(const uint8_t* data, uint32_t size, int rotation);

/* ==== Generic HID: opening by numbers ====
 * Each walks the present HID interfaces (at most 301) and opens the occurrence-th one (0 and 1
 * both mean the first) whose device path carries the vendor ID, product ID, interface number
 * and collection number (0: any, where the path has no such field) and whose attributes report
 * the same vendor and product ID. Answers the handle, which the caller closes with CloseDevice,
 * or null. Every interface reached is opened once, and every handle not returned is closed.
 * Vendor or product ID 0, or an interface or collection number above 255, never matches. */

/* Opens for writing only, shared for reading and writing. */
void* KLAV_CALL openMyDevice(uint32_t vendorId, uint32_t productId, uint32_t interfaceNumber,
                             uint32_t collection, uint32_t occurrence);
/* Opens for reading and writing with overlapped I/O (for the _Overlapped read and write). */
void* KLAV_CALL openMyDevice_Overlapped(uint32_t vendorId, uint32_t productId,
                                        uint32_t interfaceNumber, uint32_t collection,
                                        uint32_t occurrence);
/* Opens for reading and writing, without overlapped I/O. */
void* KLAV_CALL openMyDevice_Read(uint32_t vendorId, uint32_t productId, uint32_t interfaceNumber,
                                  uint32_t collection, uint32_t occurrence);
/* Opens with the caller's CreateFile access mask, share mode, creation disposition and flags. */
void* KLAV_CALL openMyDevice_Overlapped_Test(uint32_t vendorId, uint32_t productId,
                                             uint32_t interfaceNumber, uint32_t collection,
                                             uint32_t occurrence, uint32_t access,
                                             uint32_t shareMode, uint32_t creation,
                                             uint32_t flagsAndAttributes);

/* ==== Generic HID: operations on a handle the host holds ====
 * Any handle of the openMyDevice family. The all-ones handle answers 0 with no platform call;
 * a null buffer answers 0 when length is not 0. Lengths are in bytes; a report buffer starts
 * with its report ID. */

/* Cancels the handle's transfers, empties its input queue and closes it. 1 when all three
 * succeeded. The handle is closed even when an earlier step failed: never close it twice. */
int KLAV_CALL CloseDevice(void* device);

/* The device's USB vendor ID, product ID and version number (all three outputs required).
 * 1 on success; the outputs mean something only then. */
int KLAV_CALL GetAttributes(void* device, uint16_t* vendorId, uint16_t* productId,
                            uint16_t* versionNumber);

/* Feature, input and output reports of `length` bytes through the HID class driver: 1 on
 * success, 0 on failure, as the platform answers. */
int KLAV_CALL GetFeature(void* device, void* report, uint32_t length);
int KLAV_CALL SetFeature(void* device, void* report, uint32_t length);
int KLAV_CALL GetInputReport(void* device, void* report, uint32_t length);
int KLAV_CALL SetOutputReport(void* device, void* report, uint32_t length);

/* The device's strings as UTF-16 into `buffer` of `length` bytes: 1 on success. */
int KLAV_CALL GetManufacturerString(void* device, void* buffer, uint32_t length);
int KLAV_CALL GetProductString(void* device, void* buffer, uint32_t length);
int KLAV_CALL GetSerialNumberString(void* device, void* buffer, uint32_t length);

/* Blocking read and write of `length` bytes (one report) on a handle opened without
 * overlapped I/O; they wait as long as the device does. Nonzero on success; the byte count is
 * not reported. */
int KLAV_CALL ReadDeviceInput(void* device, void* buffer, uint32_t length);
int KLAV_CALL WriteDeviceOutput(void* device, const void* buffer, uint32_t length);

/* Read and write with a 100 ms limit on a handle from openMyDevice_Overlapped. 1 when the
 * transfer completed successfully within 100 ms. Otherwise 0: a transfer still pending is
 * cancelled and finished, and the device's input queue emptied, before the call returns, so
 * the buffer is free when it does; a transfer that completed with an error (the device was
 * unplugged) answers 0 too. At most one overlapped read and one overlapped write at a time in
 * the process: they share one event each. */
int KLAV_CALL ReadDeviceInput_Overlapped(void* device, void* buffer, uint32_t length);
int KLAV_CALL WriteDeviceOutput_Overlapped(void* device, const void* buffer, uint32_t length);

/* Always 123: tells a host that the library loaded and its calling convention matches. */
int KLAV_CALL return123(void);

/* ==== Generic HID: presence, from device paths only (no device is opened) ====
 * These walk at most 101 interfaces (member indexes 0 to 100). */

/* 1 when an interface's path carries the vendor and product ID (0 is compared as 0000) and the
 * interface and collection number where they are not 0; else 0. */
int KLAV_CALL IsDeviceConnect(uint32_t vendorId, uint32_t productId, uint32_t interfaceNumber,
                              uint32_t collection);

/* How many interfaces pass the opening walk's path test (see openMyDevice), 0 to 101. A USB
 * interface with two HID collections counts twice. */
int KLAV_CALL IsDeviceConnect_Number(uint32_t vendorId, uint32_t productId,
                                     uint32_t interfaceNumber, uint32_t collection);

/* paths: the caller's array with room for 101 entries; entry i receives the UTF-16 path of the
 * interface at index i. Entries past the last interface keep what the caller put there, so
 * fill the array with nulls first. The paths belong to the library and stay valid until the
 * process ends (one copy per distinct path). 1, or 0 for a null array. */
int KLAV_CALL GetConnectedHidDevices(const klav_wchar** paths);

/* 1 when one of three VR headsets (0BB4:2C87, 2833:0021, 2833:0001) is attached. */
int KLAV_CALL IsVRFound(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ==== C++ hosts built with the library's toolchain only ====
 * These take the C++ standard string by value, so host and library must share its layout: the
 * library is built with GNU libstdc++ and its C++11 string (mingw-w64 g++ with posix threads for
 * the DLLs, the native g++ for libklav.so and libklav_sim.so). They are declared, and
 * KLAV_HAS_STRING_EXPORTS is defined as 1, only for a C++ host on that standard library and
 * string: g++, or clang with libstdc++. Not for MSVC or libc++, whose strings differ: there a
 * call would link and then fail at run time, so read the file yourself and use
 * UploadImage_Dynamic or KLAV_UploadImage_Dynamic instead.
 * A path is narrow text (on Windows in the host's ANSI code page; on Linux the bytes of the file
 * name), opened as raw bytes and read whole; files of 4 GiB or more are refused. Only a regular
 * file is read (a link to one is followed): a device (/dev/zero, NUL, CON), a FIFO, a pipe or a
 * directory is refused at once, with nothing sent; the open never waits for a FIFO's writer. */
#if defined(__cplusplus) && defined(__GLIBCXX__) && !defined(_MSC_VER) && \
    defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
#define KLAV_HAS_STRING_EXPORTS 1
extern "C" {
/* Reads the whole file into a new buffer that the caller owns and frees with delete[]; *size
 * receives its length. Null when the file cannot be opened or read whole, is 4 GiB or more, or
 * there is no memory for it (*size is then left as it was); null for a null size. */
uint8_t* KLAV_CALL GetFileBuffer(std::string path, uint32_t* size);
/* Reads the file and stores it in the panel under `name` (at most 32 bytes, sent as they are).
 * 1 when the file was read and the whole transfer went through; 0 otherwise, with nothing sent
 * when the file could not be read or the name is too long. */
int KLAV_CALL UpdateFile(std::string path, std::string name);
/* Reads the file and stores it under the picture or video name for `rotation` in degrees, as
 * UploadImage_Dynamic does; pauses 50 ms afterwards (both), whatever the result. */
int KLAV_CALL UploadImage_Dynamic_byString(std::string path, int rotation);
int KLAV_CALL UploadVideo_Dynamic_byString(std::string path, int rotation);
}
#endif

#pragma pop_macro("ErrorCode")
#pragma pop_macro("Failure")
#pragma pop_macro("Success")
#pragma pop_macro("DeviceNotFound")
#pragma pop_macro("NotSupported")
#pragma pop_macro("InvalidParameter")
#pragma pop_macro("WrongMode")
#pragma pop_macro("ScreenInfo")
#pragma pop_macro("ImageLimit")
#pragma pop_macro("VideoLimit")
#pragma pop_macro("PanelDeviceInfo")

#endif /* KLAV_H */

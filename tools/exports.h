// The library's exports klavctl calls, bound by name at run time as a host application binds
// them. The table names each export once: the member and the looked-up name both come from it.
#pragma once

#include <string>

#include "klav.h"
#include "tools/host_library.h"

namespace tools {

#define KLAVCTL_EXPORTS(X)    \
  X(GetConnectedHidDevices)   \
  X(IsVRFound)                \
  X(IsDeviceConnect)          \
  X(GetDisplayMode)           \
  X(CloseDevice_K915)         \
  X(SwitchMode_Image)         \
  X(SetSyncMode)              \
  X(SendHostMsg)              \
  X(KLAV_InitDevice)          \
  X(KLAV_CloseDevice)         \
  X(KLAV_GetDeviceInfo)       \
  X(KLAV_GetScreenInfo)       \
  X(KLAV_GetImageLimit)       \
  X(KLAV_GetVideoLimit)       \
  X(KLAV_SwitchMode_Dynamic)  \
  X(KLAV_UploadImage_Dynamic) \
  X(KLAV_UploadVideo_Dynamic) \
  X(KLAV_GetSyncMode)         \
  X(KLAV_SetDirection)

struct Exports {
#define KLAVCTL_MEMBER(name) decltype(&::name) name = nullptr;
  KLAVCTL_EXPORTS(KLAVCTL_MEMBER)
#undef KLAVCTL_MEMBER
};

// Binds every export of the table; false with `missing` naming the first one the library lacks.
bool BindExports(const HostLibrary& library, Exports& exports, std::string& missing);

}  // namespace tools

// The object API: the panel by device index, every call answering an ErrorCode.
#pragma once

#include <cstdint>

#include "api/error_code.h"
#include "api/records.h"

extern "C" {

// Empties the registry, identifies the panel and registers it at index 0; *count is 1 or 0.
ErrorCode KLAV_InitDevice(std::uint32_t* count);
// Closes every registered device and empties the registry.
ErrorCode KLAV_CloseDevice();
// The identity stored at identification; sends nothing.
ErrorCode KLAV_GetDeviceInfo(PanelDeviceInfo* info, std::uint32_t index);
ErrorCode KLAV_GetScreenInfo(ScreenInfo* info, std::uint32_t index);
ErrorCode KLAV_GetImageLimit(ImageLimit* limit, std::uint32_t index);
ErrorCode KLAV_GetVideoLimit(VideoLimit* limit, std::uint32_t index);
ErrorCode KLAV_SwitchMode_Dynamic(std::uint32_t index);
ErrorCode KLAV_UploadImage_Dynamic(const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t index);
ErrorCode KLAV_UploadVideo_Dynamic(const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t index);
ErrorCode KLAV_GetSyncMode(std::int32_t* mode, std::uint32_t index);
ErrorCode KLAV_SetDirection(std::int32_t angle, std::uint32_t index);

}  // extern "C"

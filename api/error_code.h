// The result of every device operation and every KLAV_* export.
#pragma once

#include <cstdint>

enum ErrorCode : std::int32_t {
  Failure = 0,           // a command, the close or the upload failed
  Success = 1,           // carried out
  DeviceNotFound = 2,    // no panel open, or the handle leads to another device
  NotSupported = 3,      // the panel's firmware has no dynamic mode
  InvalidParameter = 4,  // bad index, null pointer, null data, size 0 or bad direction
  WrongMode = 5,         // the panel's sync mode or display mode does not allow it
};

// Closing a HID handle: cancel its transfers, empty its input queue, close it.
#pragma once

#include "hid/platform.h"

namespace hid {

struct CloseOutcome {
  bool complete;      // all three steps succeeded
  bool handleClosed;  // CloseHandle itself succeeded: the handle must never be used again
};

// Runs all three steps whatever the earlier ones answered.
CloseOutcome CloseHidHandle(platform::HANDLE device);

}  // namespace hid

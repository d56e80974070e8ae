// Operations on the open panel shared by the panel exports and the device object.
#pragma once

#include <optional>

#include "panel/wire.h"

namespace panel {

// Cancels, flushes and closes the open panel's handle; true when all three steps succeeded. The
// handle leaves the state as soon as CloseHandle took it, even when a step before it failed: a
// closed handle must never be used again.
bool ClosePanelHandle();

// The words of a fresh device-information exchange (GetDeviceInfo); nothing when it failed.
std::optional<DeviceInfo> ReadDeviceInfo();

}  // namespace panel

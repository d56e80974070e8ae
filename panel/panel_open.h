// Operations on the open panel shared by the panel exports and the device object.
#pragma once

#include "panel/wire.h"

namespace panel {

// Cancels, flushes and closes the open panel's handle; true when all three steps succeeded. The
// handle leaves the state as soon as CloseHandle took it, even when a step before it failed: a
// closed handle must never be used again.
bool ClosePanelHandle();

// The words of a fresh device-information exchange (GetDeviceInfo); zeros when it failed.
DeviceInfo ReadDeviceInfo();

}  // namespace panel

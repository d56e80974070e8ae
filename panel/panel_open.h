// Opening, identifying, checking and closing the panel: the operations behind the panel exports
// and the device object.
#pragma once

#include <optional>

#include "panel/panel_state.h"
#include "panel/wire.h"

namespace panel {

// Closes any panel still open, forgets its identity, then searches the family's pairs and opens
// the first found, reads its information word and identifies its model. False when none is there.
bool OpenPanel(PanelState& state);

// The device-information exchange. Every word is 0 unless the reply was accepted; an accepted
// reply also stores its first word in the state. 1 only when the query went out and the reply
// came back accepted.
int QueryDeviceInfo(PanelState& state, DeviceInfo& words);

// The words of a fresh, fully successful device-information exchange; nothing when it failed.
std::optional<DeviceInfo> ReadDeviceInfo(PanelState& state);

// The open handle still leads to a device with the identified vendor and product IDs.
bool HandleMatches(const PanelState& state);

// Cancels, flushes and closes the open panel's handle; true when all three steps succeeded. The
// handle leaves the state as soon as CloseHandle took it, even when a step before it failed: a
// closed handle must never be used again.
bool ClosePanelHandle(PanelState& state);

}  // namespace panel

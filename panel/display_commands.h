// Display commands shared by the exports and the panel device object.
#pragma once

#include <cstdint>

#include "panel/panel_state.h"
#include "panel/wire.h"

namespace panel {

// The screen directions the panel accepts, in degrees.
bool IsPanelDirection(std::int32_t angle);

// Command 0x1A with the angle, unchecked.
int SendDirection(PanelState& state, std::int32_t angle);
// Command 0x50 with the dynamic-mode payload.
int SendDynamicMode(PanelState& state);
// Command 0x50 with the image-mode payload selecting `position`; 0 and nothing sent unless
// the position is 0 to 7.
int SendImageMode(PanelState& state, unsigned position);
// The host message that sets sync mode `mode`; 0 and nothing sent for a mode over 99.
int SendSyncMode(PanelState& state, unsigned mode);
// Command 0x3A with the message's bytes, zero-filled; 0 and nothing sent for more than 46.
int SendHostMessage(PanelState& state, const std::uint8_t* message, std::uint32_t count);

// The reply of the display-mode query (0x53).
struct DisplayModeReply {
  std::uint8_t shown;  // 1: the mode asked about is shown
  std::uint8_t second;
  std::uint8_t third;
  std::uint8_t area[kDisplayModeAreaSize];
};
// Asks whether mode `mode` is shown; 1 when an accepted reply filled `reply`, else 0 with
// `reply` zeroed.
int QueryDisplayMode(PanelState& state, std::uint8_t mode, DisplayModeReply& reply);

}  // namespace panel

// Display commands shared by the exports and the panel device object.
#pragma once

#include <cstdint>

namespace panel {

// The screen directions the panel accepts, in degrees.
bool IsPanelDirection(std::int32_t angle);

// Command 0x1A with the angle, unchecked.
int SendDirection(std::int32_t angle);
// Command 0x50 with the dynamic-mode payload.
int SendDynamicMode();
// Command 0x50 with the image-mode payload selecting `position`; 0 and nothing sent unless
// the position is 0 to 7.
int SendImageMode(unsigned position);

}  // namespace panel

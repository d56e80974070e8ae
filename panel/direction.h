// Which way the panel's screen is turned: the one rule behind the picture size for a direction
// and the device file that the panel plays at it.
#pragma once

#include <cstdint>

namespace panel {

// 90 and 270 degrees turn the screen sideways; 0, 180 and every other value leave it upright.
inline constexpr bool IsSideways(std::int64_t direction) {
  return direction == 90 || direction == 270;
}

}  // namespace panel

// The device file names the panel plays: one picture and one video per pair of directions.
#pragma once

#include <string_view>

namespace transfer {

struct NamesByRotation {
  std::string_view upright;   // 0 and 180 degrees, and any other value
  std::string_view sideways;  // 90 and 270 degrees
};
inline constexpr NamesByRotation kPictureNames{"M7-S0-O-R0.png", "M7-S0-O-R1.png"};
inline constexpr NamesByRotation kVideoNames{"M7-S0-V-R0.mp4", "M7-S0-V-R1.mp4"};

inline constexpr bool IsSideways(int rotation) {
  return rotation == 90 || rotation == 270;
}

inline constexpr std::string_view NameFor(const NamesByRotation& names, int rotation) {
  return IsSideways(rotation) ? names.sideways : names.upright;
}

}  // namespace transfer

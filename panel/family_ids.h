// The USB vendor and product IDs of the panel family: the library searches every pair, every
// product of the first vendor before the second vendor.
#pragma once

#include <array>
#include <cstdint>

namespace panel {

inline constexpr std::array<std::uint16_t, 2> kVendorIds = {0x7E1A, 0x5C3F};
inline constexpr std::array<std::uint16_t, 4> kProductIds = {0x2B41, 0x3C52, 0x4D63, 0x5E74};

}  // namespace panel

// Records the object API fills for the host: 32-bit little-endian fields, no padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Plain structs that the device operations fill through the caller's pointer, with sizes and
// offsets pinned by the assertions at the end, so an accidental layout change stops the build.
static_assert(std::endian::native == std::endian::little, "records are little-endian");

struct ScreenInfo {
  std::int32_t width;
  std::int32_t height;
  std::int32_t direction;
  std::int32_t directions[4];
};

// Starts at the upright size; limitA is the largest picture file in bytes, limitB the longest
// device file name.
struct ImageLimit {
  std::int32_t width;
  std::int32_t height;
  std::int32_t limitA;
  std::int32_t limitB;
};

struct VideoLimit {
  std::int32_t width;
  std::int32_t height;
  std::int32_t limitA;
};

inline constexpr std::size_t kNameFieldSize = 32;

struct PanelDeviceInfo {
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::uint32_t infoWord;
  char productName[kNameFieldSize];  // NUL-padded ASCII
  char vendorName[kNameFieldSize];   // NUL-padded ASCII
};

static_assert(sizeof(ScreenInfo) == 28);
static_assert(sizeof(ImageLimit) == 16);
static_assert(sizeof(VideoLimit) == 12);
static_assert(sizeof(PanelDeviceInfo) == 72);
// Two 16-bit ids and one 32-bit word come first: 2 + 2 + 4 = 8.
static_assert(offsetof(PanelDeviceInfo, productName) == 8);
static_assert(offsetof(PanelDeviceInfo, vendorName) == 40);
